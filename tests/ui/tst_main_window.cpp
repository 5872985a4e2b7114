#include "MainWindowTesting.h"
#include "NotificationWatch.h"

#include "account/AccountServices.h"
#include "account/FirebaseAuthManager.h"
#include "app/AccessibilityService.h"
#include "app/GlobalHotkeys.h"
#include "app/HotkeyManager.h"
#include "core/Console.h"
#include "core/Launch.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeSystemEvents.h"
#include "shortcuts/PendingShortcutAdditions.h"
#include "ui/design/CompactButton.h"
#include "ui/design/EditorButton.h"
#include "ui/design/PrimaryButton.h"
#include "ui/history/PromptHistoryWindowController.h"
#include "ui/main/ChipButton.h"
#include "ui/main/CounterCard.h"
#include "ui/main/KeyDisplay.h"
#include "ui/main/MainHeader.h"
#include "ui/main/MainToolbar.h"
#include "ui/main/SyncErrorBanner.h"
#include "ui/main/SyncIndicator.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>

using namespace vantrel;
using namespace vantrel::testing;

using Button = ShortcutRowDelegate::Button;

Q_DECLARE_METATYPE(vantrel::testing::RouteOverride)

class MainWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysShowInThisDesktopsWords_data();
    void keysShowInThisDesktopsWords();
    void listCountersAndRowTexts();
    void todayCounterFallsBackToTheStoreWhenAnalyticsFails();
    void deleteFromARowTakesTheShortcutAwayForGood();
    void syncErrorOffersRetryAndReauthentication_data();
    void syncErrorOffersRetryAndReauthentication();
    void failedRefreshShowsTheBannerAndRetryClearsIt();
    void aRefusedChangeStaysOnShow_data();
    void aRefusedChangeStaysOnShow();
    void whatTakesAFailureAway_data();
    void whatTakesAFailureAway();
    void aFailureAfterAPressIsSaidOnce_data();
    void aFailureAfterAPressIsSaidOnce();
    void aRefusalWhileAwayIsToldOnReturn_data();
    void aRefusalWhileAwayIsToldOnReturn();
    void retrySendsTheRefusedChangeAgain_data();
    void retrySendsTheRefusedChangeAgain();
    void aChangeRefusedBeforeItIsSentStays_data();
    void aChangeRefusedBeforeItIsSentStays();
    void aRefusalStaysWithItsOwnAccount_data();
    void aRefusalStaysWithItsOwnAccount();
    void aDeletionTheBackendNoLongerHasIsDone_data();
    void aDeletionTheBackendNoLongerHasIsDone();
    void anAdditionThatCouldNotBeKeptStays_data();
    void anAdditionThatCouldNotBeKeptStays();
    void theSyncMarkSendsARefusedChangeAgain_data();
    void theSyncMarkSendsARefusedChangeAgain();
    void aPressWhileAChangeIsUnderWaySendsNothingMore_data();
    void aPressWhileAChangeIsUnderWaySendsNothingMore();
    void anAdditionWhoseAnswerWasLostIsNotSentTwice_data();
    void anAdditionWhoseAnswerWasLostIsNotSentTwice();
    void aRefusedEditOfAShortcutDeletedElsewhereIsToldDropped_data();
    void aRefusedEditOfAShortcutDeletedElsewhereIsToldDropped();
    void everyRefusedChangeIsSentAgain();
    void aRefusedAdditionSentAgainWhileTwoReadsRun_data();
    void aRefusedAdditionSentAgainWhileTwoReadsRun();
    void aRefusedAdditionIsNeverShownSynced_data();
    void aRefusedAdditionIsNeverShownSynced();
    void oneRequestPerShortcutAtATime_data();
    void oneRequestPerShortcutAtATime();
    void aChangeAfterALostAnswerReachesTheRecord_data();
    void aChangeAfterALostAnswerReachesTheRecord();
    void aChangeWhileTheNextAdditionIsSentReachesTheRecord_data();
    void aChangeWhileTheNextAdditionIsSentReachesTheRecord();
    void aChangeWhileTheEditAfterACreationIsSentHolds_data();
    void aChangeWhileTheEditAfterACreationIsSentHolds();
    void syncIndicatorStates();
    void quietReloadOfAnUnchangedListDrawsNothing();
    void historyButtonBringsTheOpenWindowToTheFront();
    void logsControlOpensTheUsageLogOfItsRow();
    void closingTheWindowKeepsTheHotKeys();
};

void MainWindowTest::keysShowInThisDesktopsWords_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("command shift") << "⌘+⇧+K" << "Shift+Super+K";
    QTest::newRow("every modifier, desktop order") << "⌘+⌥+Control+⇧+A" << "Ctrl+Alt+Shift+Super+A";
    QTest::newRow("captured alt first") << "⌥+Control+Y" << "Ctrl+Alt+Y";
    QTest::newRow("shift before ctrl") << "⇧+⌘+Control+F5" << "Ctrl+Shift+Super+F5";
    QTest::newRow("plus key keeps its place") << "⇧+⌥++" << "Alt+Shift++";
    QTest::newRow("key alone") << "J" << "J";
    QTest::newRow("named keys") << "Control+Return" << "Ctrl+Enter";
    QTest::newRow("backspace") << "⌥+Delete" << "Alt+Backspace";
    QTest::newRow("unnamed key") << "⇧+Key(96)" << "Shift+Key(96)";
    QTest::newRow("sequence") << "⌘+K,⌘+C" << "Super+K, Super+C";
    QTest::newRow("sequence, each step in desktop order") << "⇧+Control+K,⌘+⌥+C" << "Ctrl+Shift+K, Alt+Super+C";
    QTest::newRow("empty") << "" << "";
}

void MainWindowTest::keysShowInThisDesktopsWords()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(KeyDisplay::text(stored), shown);
}

void MainWindowTest::listCountersAndRowTexts()
{
    MainWindowFixture w;
    w.add(QStringLiteral("Fix grammar"), QStringLiteral("⌘+⇧+G"));
    w.add(QStringLiteral("Summarize"), QStringLiteral("Control+⌥+S"), QStringLiteral("gemini-2.5-pro"), QStringLiteral("clipboard"));
    w.add(QStringLiteral("No model"), QStringLiteral("⌘+K,⌘+C"), QString());
    w.world.backend().module<StandInBilling>().analytics(w.user).shortcutsExecutedToday = 1234;

    QVERIFY(w.open(3));
    QCOMPARE(w.shownNames(), (QStringList{"Fix grammar", "Summarize", "No model"}));
    // Active counts shortcuts with a model; today's figure comes from the analytics, unformatted.
    QCOMPARE(w.view->activeCounter()->valueText(), QStringLiteral("2"));
    QVERIFY(waitUntil([&] { return w.view->todayCounter()->valueText() == QLatin1String("1234"); }));
    const QModelIndex second = w.model()->index(1, 0);
    QCOMPARE(second.data(ShortcutTableModel::KeyTextRole).toString(), QStringLiteral("Ctrl+Alt+S"));
    QCOMPARE(second.data(ShortcutTableModel::ActionTextRole).toString(), QStringLiteral("Clipboard"));
    QCOMPARE(w.model()->index(0, 0).data(ShortcutTableModel::ActionTextRole).toString(), QStringLiteral("Popup"));
    QCOMPARE(w.model()->index(2, 0).data(ShortcutTableModel::KeyTextRole).toString(), QStringLiteral("Super+K, Super+C"));
    // The first refresh of a shown window asks for the hot keys to be registered.
    QVERIFY(w.updates >= 1);
}

void MainWindowTest::todayCounterFallsBackToTheStoreWhenAnalyticsFails()
{
    MainWindowFixture w;
    w.world.backend().overrideRoute("GET", "/v3/analytics/usage", {.status = 500, .body = QByteArray("{}")});
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1));
    w.counters()->setActionsToday(9);
    launch(w.view->loadExecutionStats(), w.view.get());
    QVERIFY(waitUntil([&] { return w.view->todayCounter()->valueText() == QLatin1String("9"); }));
    QCOMPARE(w.view->shortcutsExecutedToday(), 9);
}

void MainWindowTest::deleteFromARowTakesTheShortcutAwayForGood()
{
    MainWindowFixture w;
    w.add(QStringLiteral("Keep"), QStringLiteral("⌘+K"));
    w.add(QStringLiteral("Drop"), QStringLiteral("⌘+D"));
    QVERIFY(w.open(2));
    // The refresh that follows the deletion is slow to answer and the deletion quick: the
    // refresh's list must not bring the row back.
    w.world.backend().overrideRoute("GET", "/v2/shortcuts", {.delayMs = 200});
    w.world.backend().overrideRoute("DELETE", "/v2/shortcuts/:id", {.delayMs = 50});
    const int updatesBefore = w.updates;
    const int readsBefore = w.world.backend().countOf("GET", "/v2/shortcuts");
    bool cameBack = false;
    bool gone = false;
    QObject::connect(w.store(), &CloudShortcutStoreV2::shortcutsChanged, &w.observer, [&] {
        const bool listed = w.shownNames().contains(QStringLiteral("Drop"));
        cameBack = cameBack || (gone && listed);
        gone = gone || !listed;
    });
    w.clickRowButton(1, Button::Delete);
    // No question asked: the hot keys are re-registered at once.
    QVERIFY(w.updates > updatesBefore);
    QVERIFY(waitUntil([&] { return w.backendNames() == QStringList{"Keep"} && w.shownNames() == QStringList{"Keep"}; }));
    // The refresh the deletion started has answered too.
    QVERIFY(waitUntil([&] { return !w.store()->isLoading() && w.world.backend().countOf("GET", "/v2/shortcuts") > readsBefore; }));
    QCOMPARE(w.shownNames(), QStringList{"Keep"});
    QVERIFY(!cameBack);
}

void MainWindowTest::syncErrorOffersRetryAndReauthentication_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reauthenticate");
    QTest::newRow("authentication") << "Authentication expired. Please sign in again to access your shortcuts." << true;
    QTest::newRow("sign in") << "Please sign in to see your shortcuts" << true;
    QTest::newRow("lower-case authentication only") << "authentication failed" << false;
    QTest::newRow("network") << "Failed to load shortcuts. Please check your internet connection and try again." << false;
}

void MainWindowTest::syncErrorOffersRetryAndReauthentication()
{
    QFETCH(QString, text);
    QFETCH(bool, reauthenticate);
    SyncErrorBanner banner;
    banner.setText(text);
    banner.show();
    QCOMPARE(banner.text(), text);
    QVERIFY(banner.retryButton()->isVisible());
    QCOMPARE(banner.reauthenticateButton()->isVisible(), reauthenticate);
}

void MainWindowTest::failedRefreshShowsTheBannerAndRetryClearsIt()
{
    MainWindowFixture w;
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1));
    w.world.backend().overrideRoute("GET", "/v2/shortcuts", {.status = 500, .body = QByteArray("down")});
    w.view->refreshShortcuts();
    QVERIFY(waitUntil([&] { return w.view->syncBanner()->isVisible(); }));
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Error);
    QVERIFY(w.view->header()->syncIndicator()->toolTip().startsWith(QStringLiteral("Sync error: ")));
    QCOMPARE(w.shownNames(), QStringList{"One"}); // the list stays
    w.world.backend().clearOverrides();
    QTest::mouseClick(w.view->syncBanner()->retryButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !w.view->syncBanner()->isVisible() && !w.store()->isLoading(); }));
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

namespace {
// The row's editor, opened and filled in; none when it did not open.
QPointer<AddShortcutView> openRowEditor(MainWindowFixture &w, int row)
{
    w.clickRowButton(row, Button::Edit);
    QPointer<AddShortcutView> editor = w.view->editor();
    if (!editor || !waitUntil([&] { return !editor->nameField()->text().isEmpty(); }))
        return nullptr;
    return editor;
}

// The editor's prompt changed, saved; false when the editor did not close.
bool savePrompt(QPointer<AddShortcutView> editor, const QString &prompt)
{
    if (!editor)
        return false;
    editor->promptField()->setPlainText(prompt);
    if (!waitUntil([&] { return editor->saveButton()->isAvailable(); }))
        return false;
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    return waitUntil([&] { return editor.isNull(); });
}

// The row's editor, its prompt changed, saved; false when the editor did not open or close.
bool editPrompt(MainWindowFixture &w, int row, const QString &prompt)
{
    return savePrompt(openRowEditor(w, row), prompt);
}

// A new shortcut saved from the editor; false when the editor did not open or close.
bool addThroughEditor(MainWindowFixture &w, const QString &name, int keyCode = 20, const QString &keys = QStringLiteral("⌘+3"))
{
    QTest::mouseClick(w.view->header()->addButton(), Qt::LeftButton);
    QPointer<AddShortcutView> editor = w.view->editor();
    if (!editor)
        return false;
    editor->state()->setName(name);
    editor->state()->setPrompt(QStringLiteral("Fix this:"));
    editor->state()->setCapturedKeys(keyCode, 256, keys);
    if (!waitUntil([&] { return editor->state()->canSave(); }))
        return false;
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    return waitUntil([&] { return editor.isNull(); });
}

// Name and prompt of each shortcut, in order.
QStringList describe(const QList<Shortcut> &list)
{
    QStringList out;
    for (const Shortcut &s : list)
        out.append(s.name + QLatin1String(": ") + s.promptTemplate);
    return out;
}

QStringList backendHolds(MainWindowFixture &w)
{
    QStringList out;
    for (const QJsonObject &s : w.world.backend().module<StandInShortcuts>().shortcutsOf(w.user))
        out.append(s.value(QStringLiteral("name")).toString() + QLatin1String(": ") + s.value(QStringLiteral("promptTemplate")).toString());
    return out;
}

QStringList shown(MainWindowFixture &w)
{
    QList<Shortcut> list;
    for (int row = 0; row < w.rows(); ++row)
        list.append(w.model()->shortcutAt(row));
    return describe(list);
}
} // namespace

void MainWindowTest::aRefusedChangeStaysOnShow_data()
{
    QTest::addColumn<QString>("change");       // "edit": the first row's prompt; "delete": the first row
    QTest::addColumn<RouteOverride>("answer"); // the backend's answer to it
    QTest::addColumn<QString>("banner");       // empty: none
    const QByteArray internal(R"({"error":"internal","message":"Database unavailable"})");
    const QByteArray refused(R"({"success":false,"message":"Shortcut is locked"})");
    const RouteOverride failed{.status = 500, .body = internal};
    const RouteOverride late{.status = 500, .body = internal, .delayMs = 800};
    const RouteOverride badRequest{.status = 400, .body = QByteArray(R"({"error":"bad_request","message":"The prompt is too long"})")};
    const RouteOverride notDone{.status = 200, .body = refused};
    QTest::newRow("edit: 500") << "edit" << failed << "Failed to update shortcut: Server error 500: Database unavailable";
    QTest::newRow("edit: 500, 800 ms late") << "edit" << late << "Failed to update shortcut: Server error 500: Database unavailable";
    QTest::newRow("edit: 400 with a reason") << "edit" << badRequest << "Failed to update shortcut: Server error 400: The prompt is too long";
    QTest::newRow("edit: 200, success false") << "edit" << notDone << "Failed to update shortcut: Server error 200: Shortcut is locked";
    QTest::newRow("delete: 500") << "delete" << failed << "Failed to delete shortcut: Server error 500: Database unavailable";
    QTest::newRow("delete: 200, success false") << "delete" << notDone << "Failed to delete shortcut: Server error 200: Shortcut is locked";
    // Only the backend's own 404 says the shortcut is gone; a proxy's or a portal's says nothing of it.
    const RouteOverride proxyPage{.status = 404, .body = QByteArray("<html><body><h1>404 Not Found</h1></body></html>")};
    const RouteOverride otherJson{.status = 404, .body = QByteArray(R"({"status":404,"detail":"Not Found"})")};
    QTest::newRow("delete: 404, a proxy's page") << "delete" << proxyPage << "Failed to delete shortcut: Server error 404";
    QTest::newRow("delete: 404, JSON not the backend's") << "delete" << otherJson << "Failed to delete shortcut: Server error 404";
    QTest::newRow("edit accepted") << "edit" << RouteOverride{} << "";
    QTest::newRow("delete accepted") << "delete" << RouteOverride{} << "";
}

// A change the backend refuses is lost to the user unless the window says so: its reason stays on
// show once everything has come to rest (the reload the change started included), and the list
// shows what the backend holds.
void MainWindowTest::aRefusedChangeStaysOnShow()
{
    QFETCH(QString, change);
    QFETCH(RouteOverride, answer);
    QFETCH(QString, banner);
    MainWindowFixture w;
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2));
    QVERIFY(w.settle());
    const bool edit = change == QLatin1String("edit");
    w.world.backend().overrideRoute(edit ? "PUT" : "DELETE", "/v2/shortcuts/:id", answer);
    const QStringList before = backendHolds(w);
    QSignalSpy settled(w.store(), &CloudShortcutStoreV2::listOperationsSettled);
    if (edit)
        QVERIFY(editPrompt(w, 0, QStringLiteral("Changed prompt")));
    else
        w.clickRowButton(0, Button::Delete);
    QVERIFY(waitUntil([&] { return !settled.isEmpty(); }));
    QVERIFY(w.settle());

    QCOMPARE(shown(w), backendHolds(w));
    QCOMPARE(backendHolds(w) == before, !banner.isEmpty());
    SyncErrorBanner *strip = w.view->syncBanner();
    QCOMPARE(strip->isVisible(), !banner.isEmpty());
    QCOMPARE(w.view->header()->syncIndicator()->state(), banner.isEmpty() ? SyncIndicator::State::Synced : SyncIndicator::State::Error);
    if (!banner.isEmpty())
        QCOMPARE(strip->text(), banner);
}

void MainWindowTest::whatTakesAFailureAway_data()
{
    QTest::addColumn<QString>("failure"); // "edit": a refused change; "read": a failed reload
    QTest::addColumn<QString>("then");    // what comes next, the backend answering again
    QTest::addColumn<bool>("clears");
    // What the user does after seeing it. Only what sends the refused change again answers it: a
    // read would show the backend's old state as synced.
    QTest::newRow("refused edit, Retry") << "edit" << "retry" << true;
    QTest::newRow("refused edit, refresh control") << "edit" << "refresh" << false;
    QTest::newRow("refused edit, sync mark") << "edit" << "mark" << true;
    QTest::newRow("refused edit, another change") << "edit" << "change" << false;
    // What runs by itself.
    QTest::newRow("refused edit, window shown again") << "edit" << "show" << false;
    QTest::newRow("refused edit, application activated") << "edit" << "activate" << false;
    QTest::newRow("refused edit, periodic sync") << "edit" << "sync" << false;
    // A failed read says the list may be out of date: any later read settles it.
    QTest::newRow("failed read, periodic sync") << "read" << "sync" << true;
    QTest::newRow("failed read, a change") << "read" << "change" << true;
}

void MainWindowTest::whatTakesAFailureAway()
{
    QFETCH(QString, failure);
    QFETCH(QString, then);
    QFETCH(bool, clears);
    MainWindowFixture w;
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    const RouteOverride down{.status = 500, .body = QByteArray(R"({"error":"internal","message":"Database unavailable"})"), .times = 1};
    if (failure == QLatin1String("edit")) {
        backend.overrideRoute("PUT", "/v2/shortcuts/:id", down);
        QVERIFY(editPrompt(w, 0, QStringLiteral("Changed prompt")));
    } else {
        backend.overrideRoute("GET", "/v2/shortcuts", down);
        QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
    }
    QVERIFY(w.settle());
    SyncErrorBanner *strip = w.view->syncBanner();
    QVERIFY(strip->isVisible());
    const QString text = strip->text();

    if (then == QLatin1String("retry")) {
        QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    } else if (then == QLatin1String("refresh")) {
        QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
    } else if (then == QLatin1String("mark")) {
        // The mark under a failure answers only a window the user works in.
        w.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        QTest::mouseClick(w.view->header()->syncIndicator(), Qt::LeftButton);
    } else if (then == QLatin1String("show")) {
        w.view->hide();
        w.view->show();
    } else if (then == QLatin1String("activate")) {
        Q_EMIT static_cast<platform::FakeSystemEvents *>(w.services.systemEvents)->becameActive();
    } else if (then == QLatin1String("change")) {
        QVERIFY(editPrompt(w, 1, QStringLiteral("Another prompt")));
    } else {
        await(w.store()->refreshShortcuts(CloudShortcutStoreV2::Reload::Quiet)); // what each sync runs
    }
    QVERIFY(w.settle());
    QCOMPARE(strip->isVisible(), !clears);
    if (!clears)
        QCOMPARE(strip->text(), text);
    QCOMPARE(w.view->header()->syncIndicator()->state(), clears ? SyncIndicator::State::Synced : SyncIndicator::State::Error);
    QCOMPARE(shown(w), backendHolds(w));
    // A refused edit goes off show only once the backend has it.
    if (failure == QLatin1String("edit"))
        QCOMPARE(backendHolds(w).first() == QLatin1String("One: Changed prompt"), clears);
}

void MainWindowTest::aFailureAfterAPressIsSaidOnce_data()
{
    QTest::addColumn<QString>("press"); // what the user (or the application) does; the backend refuses it
    QTest::addColumn<bool>("said");     // the banner's text is said once, as it comes; otherwise nothing is
    QTest::newRow("edit") << "edit" << true;
    QTest::newRow("deletion") << "delete" << true;
    QTest::newRow("addition") << "add" << true;
    QTest::newRow("refresh control") << "refresh" << true;
    QTest::newRow("sync mark") << "mark" << true;
    QTest::newRow("Retry, failing again") << "retry" << true;
    QTest::newRow("refresh control, a waiting addition refused again") << "refresh, addition" << true;
    // The reloads that run by themselves: shown, not said.
    QTest::newRow("window shown again") << "show" << false;
    QTest::newRow("application activated") << "activate" << false;
    QTest::newRow("periodic sync") << "sync" << false;
}

// A screen reader says nothing of a banner that starts showing: a failure in answer to the user's
// own press is said through the window's notification as it happens, once; a failure of a reload
// that ran by itself only shows.
void MainWindowTest::aFailureAfterAPressIsSaidOnce()
{
    QFETCH(QString, press);
    QFETCH(bool, said);
    MainWindowFixture w;
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    const RouteOverride down{.status = 500, .body = QByteArray(R"({"error":"internal","message":"Database unavailable"})")};
    SyncErrorBanner *strip = w.view->syncBanner();
    if (press == QLatin1String("retry")) {
        backend.overrideRoute("GET", "/v2/shortcuts", down);
        QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
        QVERIFY(w.settle());
        QVERIFY(strip->isVisible());
    } else if (press == QLatin1String("refresh, addition")) {
        backend.overrideRoute("POST", "/v2/shortcuts", down);
        QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
        QVERIFY(w.settle());
        QVERIFY(strip->isVisible());
    }

    NotificationWatch watch;
    if (press == QLatin1String("edit")) {
        backend.overrideRoute("PUT", "/v2/shortcuts/:id", down);
        QVERIFY(editPrompt(w, 0, QStringLiteral("Changed prompt")));
    } else if (press == QLatin1String("delete")) {
        backend.overrideRoute("DELETE", "/v2/shortcuts/:id", down);
        w.clickRowButton(0, Button::Delete);
    } else if (press == QLatin1String("refresh, addition")) {
        QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
    } else if (press == QLatin1String("add")) {
        // Refused again when the reload that follows retries it: still said once.
        backend.overrideRoute("POST", "/v2/shortcuts", down);
        QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
    } else {
        backend.overrideRoute("GET", "/v2/shortcuts", down);
        if (press == QLatin1String("refresh")) {
            QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
        } else if (press == QLatin1String("mark")) {
            QTest::mouseClick(w.view->header()->syncIndicator(), Qt::LeftButton);
        } else if (press == QLatin1String("retry")) {
            QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
        } else if (press == QLatin1String("show")) {
            w.view->hide();
            w.view->show();
        } else if (press == QLatin1String("activate")) {
            Q_EMIT static_cast<platform::FakeSystemEvents *>(w.services.systemEvents)->becameActive();
        } else {
            await(w.store()->refreshShortcuts(CloudShortcutStoreV2::Reload::Quiet)); // what each sync runs
        }
    }
    QVERIFY(w.settle());
    QVERIFY(strip->isVisible());
    QCOMPARE(watch.said, said ? QStringList{strip->text()} : QStringList{});
}

namespace {
const QByteArray databaseDown(R"({"error":"internal","message":"Database unavailable"})");

// The first row's prompt changed and saved, or the first row deleted, from the window.
bool changeFirstRow(MainWindowFixture &w, bool edit)
{
    if (edit)
        return editPrompt(w, 0, QStringLiteral("Changed prompt"));
    w.clickRowButton(0, Button::Delete);
    return true;
}

QString refusalText(bool edit)
{
    return (edit ? QStringLiteral("Failed to update shortcut: ") : QStringLiteral("Failed to delete shortcut: "))
         + QStringLiteral("Server error 500: Database unavailable");
}
} // namespace

void MainWindowTest::aRefusalWhileAwayIsToldOnReturn_data()
{
    QTest::addColumn<bool>("edit");   // else a deletion
    QTest::addColumn<bool>("hidden"); // the window closed to the tray; else left open behind another application
    QTest::newRow("edit, window closed") << true << true;
    QTest::newRow("deletion, window closed") << false << true;
    QTest::newRow("edit, another application in front") << true << false;
    QTest::newRow("deletion, another application in front") << false << false;
}

// The user saves and turns away before the backend answers. Coming back (the window shown again,
// the application made active) is no answer to a refusal they have not seen: it is on show, and
// heard once, when they are back. In the application's own main window, as the application
// builds it; told as the window becomes active, not after waiting for it in vain.
void MainWindowTest::aRefusalWhileAwayIsToldOnReturn()
{
    QFETCH(bool, edit);
    QFETCH(bool, hidden);
    MainWindowFixture w;
    w.world.env().intervals.untoldPatience = std::chrono::minutes(1);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    backend.overrideRoute(edit ? "PUT" : "DELETE", "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .held = true});
    const QStringList before = backendHolds(w);
    NotificationWatch watch;
    QVERIFY(changeFirstRow(w, edit));
    QVERIFY(waitUntil([&] { return backend.heldAnswers() == 1; }));
    if (hidden)
        w.window->close();
    backend.releaseHeldAnswers();
    QVERIFY(w.settle());
    const QString text = refusalText(edit);
    QCOMPARE(watch.said, hidden ? QStringList{} : QStringList{text});

    if (hidden) {
        // As the tray's "Show" brings it back.
        w.window->show();
        w.window->raise();
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    } else {
        Q_EMIT static_cast<platform::FakeSystemEvents *>(w.services.systemEvents)->becameActive();
    }
    QVERIFY(waitUntil([&] { return !watch.said.isEmpty(); }, 5000));
    QVERIFY(w.settle());
    SyncErrorBanner *strip = w.view->syncBanner();
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->text(), text);
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Error);
    QCOMPARE(backendHolds(w), before);
    QCOMPARE(shown(w), before);
    QCOMPARE(watch.said, QStringList{text});
}

void MainWindowTest::retrySendsTheRefusedChangeAgain_data()
{
    QTest::addColumn<bool>("edit");     // else a deletion
    QTest::addColumn<bool>("accepted"); // the backend's answer to the change sent again
    QTest::newRow("edit, accepted now") << true << true;
    QTest::newRow("edit, refused again") << true << false;
    QTest::newRow("deletion, accepted now") << false << true;
    QTest::newRow("deletion, refused again") << false << false;
}

// Retry under a refused change sends the change again, once for each press: a Retry that only
// read the list would look like a success while the backend still holds the old shortcut.
void MainWindowTest::retrySendsTheRefusedChangeAgain()
{
    QFETCH(bool, edit);
    QFETCH(bool, accepted);
    MainWindowFixture w;
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    const QByteArray method = edit ? "PUT" : "DELETE";
    backend.overrideRoute(method, "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .times = accepted ? 1 : -1});
    const QStringList before = backendHolds(w);
    QVERIFY(changeFirstRow(w, edit));
    QVERIFY(w.settle());
    SyncErrorBanner *strip = w.view->syncBanner();
    QVERIFY(strip->isVisible());
    const QString text = strip->text();
    QCOMPARE(text, refusalText(edit));
    const int sent = backend.countOf(method, "/v2/shortcuts/");

    NotificationWatch watch;
    QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    QVERIFY(w.settle());
    QCOMPARE(backend.countOf(method, "/v2/shortcuts/"), sent + 1);
    if (accepted) {
        const QStringList changed = edit ? QStringList{"One: Changed prompt", "Two: Fix this: Two"} : QStringList{"Two: Fix this: Two"};
        QCOMPARE(backendHolds(w), changed);
        QCOMPARE(shown(w), changed);
        QVERIFY(!strip->isVisible());
        QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
        QCOMPARE(watch.said, QStringList{});
    } else {
        QCOMPARE(backendHolds(w), before);
        QCOMPARE(shown(w), before);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(), text);
        QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Error);
        QCOMPARE(watch.said, QStringList{text});
    }
}

void MainWindowTest::aChangeRefusedBeforeItIsSentStays_data()
{
    QTest::addColumn<bool>("edit"); // else a deletion
    QTest::newRow("edit") << true;
    QTest::newRow("deletion") << false;
}

// A change that fails before it reaches the network (an id the client will not put in a path)
// fails inside the press itself, before the reload that follows it is asked for: that reload is
// no answer to it.
void MainWindowTest::aChangeRefusedBeforeItIsSentStays()
{
    QFETCH(bool, edit);
    MainWindowFixture w;
    const QJsonObject first = w.world.backend().module<StandInShortcuts>().add(w.user, QStringLiteral("One"), QStringLiteral("⌘+1"),
                                                                               QStringLiteral("Fix this: One"));
    w.world.backend().module<StandInShortcuts>().setId(w.user, first.value(QStringLiteral("id")).toString(), QStringLiteral(".."));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2));
    QVERIFY(w.settle());
    const QStringList before = backendHolds(w);
    NotificationWatch watch;
    QVERIFY(changeFirstRow(w, edit));
    QVERIFY(w.settle());
    QCOMPARE(w.world.backend().countOf(edit ? "PUT" : "DELETE", "/v2/shortcuts"), 0);
    SyncErrorBanner *strip = w.view->syncBanner();
    const QString text = (edit ? QStringLiteral("Failed to update shortcut: ") : QStringLiteral("Failed to delete shortcut: "))
                       + QStringLiteral("Invalid data provided");
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->text(), text);
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Error);
    QCOMPARE(shown(w), before);
    QCOMPARE(watch.said, QStringList{text});
}

namespace {
// The application's composition started as the application starts it once its window is up: the
// services follow the session, and the hot keys' registrar reads the list again each time it
// changes, beside the window's own reads.
struct RunningApplication {
    explicit RunningApplication(MainWindowFixture &w)
        : hotKeys(started(w.world.services()), nullptr)
    {
        hotKeys.setupGlobalHotkeys();
    }
    static AppServices &started(AppServices &services)
    {
        services.start();
        return services;
    }
    GlobalHotkeys hotKeys;
};


// The list of the account signed in now, which the main window's root view makes anew after a
// sign-in; false when it never comes.
bool followTheNewList(MainWindowFixture &w)
{
    return waitUntil([&] {
        w.view = w.window->findChild<ContentView *>();
        return !w.view.isNull();
    });
}
} // namespace

void MainWindowTest::aRefusalStaysWithItsOwnAccount_data()
{
    QTest::addColumn<bool>("edit");   // else a deletion
    QTest::addColumn<int>("status"); // the backend's late answer to Ann's request
    QTest::newRow("edit, 500") << true << 500;
    QTest::newRow("deletion, 500") << false << 500;
    // Refused for Ann's session: nothing is sent again with the token of whoever is signed in now.
    QTest::newRow("edit, 401") << true << 401;
    QTest::newRow("deletion, 401") << false << 401;
}

// Ann saves a change and signs out before the backend answers; Bea signs in. Ann's refusal is
// nothing to Bea: not shown, not said, and nothing of Ann's is sent again under Bea's sign-in.
// Nor does Bea's list wait for Ann's request.
void MainWindowTest::aRefusalStaysWithItsOwnAccount()
{
    QFETCH(bool, edit);
    QFETCH(int, status);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    const QByteArray method = edit ? "PUT" : "DELETE";
    backend.overrideRoute(method, "/v2/shortcuts/:id", {.status = status, .body = databaseDown, .times = 1, .held = true});
    const QStringList annHolds = backendHolds(w);
    QVERIFY(changeFirstRow(w, edit));
    QVERIFY(waitUntil([&] { return backend.heldAnswers() == 1; }));

    // The window goes with the sign-out, and comes anew with the next sign-in.
    await(w.world.account().auth()->signOut());
    // The root view lets the list go on a later turn; a test's nested loop never reaches it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.view.isNull());
    const QString bea = signInWithoutShortcuts(w.world, QStringLiteral("bea@example.com")).userId;
    backend.module<StandInShortcuts>().add(bea, QStringLiteral("Bea's"), QStringLiteral("⌘+5"));
    NotificationWatch watch;
    QVERIFY(followTheNewList(w));
    // Well before a read would stop waiting for the requests under way (10 s in tests).
    QVERIFY(waitUntil([&] { return w.shownNames() == QStringList{"Bea's"} && !w.store()->isLoading(); }, 7000));
    QCOMPARE(backend.heldAnswers(), 1);

    backend.releaseHeldAnswers();
    QVERIFY(w.settle());
    QVERIFY(!w.view->syncBanner()->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
    QCOMPARE(watch.said, QStringList{});
    QCOMPARE(w.shownNames(), QStringList{"Bea's"});
    QCOMPARE(backend.countOf(method, "/v2/shortcuts/"), 1);
    QCOMPARE(backendHolds(w), annHolds);
}

void MainWindowTest::aDeletionTheBackendNoLongerHasIsDone_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("deletions"); // requests the backend receives, another device's included
    // The second press comes while the first one's deletion is under way: it sends nothing more.
    QTest::newRow("refused, then Retry pressed twice") << "retry twice" << 2;
    QTest::newRow("refused, deleted on another device, then Retry") << "elsewhere, retry" << 3;
    QTest::newRow("deleted on another device before the deletion") << "elsewhere first" << 2;
}

// What the user asked for holds once the backend has no such shortcut, whoever deleted it: done,
// not a failure that every further Retry gets again.
void MainWindowTest::aDeletionTheBackendNoLongerHasIsDone()
{
    QFETCH(QString, how);
    QFETCH(int, deletions);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    const QString first = w.model()->shortcutAt(0).id;
    const auto deleteElsewhere = [&] { await(w.store()->shortcutsClient()->deleteShortcut(first)); };
    SyncErrorBanner *strip = w.view->syncBanner();
    std::optional<NotificationWatch> watch;
    if (how == QLatin1String("elsewhere first")) {
        deleteElsewhere();
        watch.emplace();
        w.clickRowButton(0, Button::Delete);
    } else {
        backend.overrideRoute("DELETE", "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .times = 1});
        w.clickRowButton(0, Button::Delete);
        QVERIFY(w.settle());
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(), refusalText(false));
        watch.emplace();
        if (how == QLatin1String("elsewhere, retry"))
            deleteElsewhere();
        else
            QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
        QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    }
    QVERIFY(w.settle());
    QCOMPARE(backend.countOf("DELETE", "/v2/shortcuts/"), deletions);
    QCOMPARE(backendHolds(w), QStringList{"Two: Fix this: Two"});
    QCOMPARE(shown(w), backendHolds(w));
    QVERIFY(!strip->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
    QCOMPARE(watch->said, QStringList{});
}

namespace {
const QString notKeptText = QStringLiteral("Shortcut could not be saved: the settings file cannot be written. Cloud sync failed: ");
const QByteArray unavailable(R"({"error":"unavailable","message":"down"})");

// What is stored of the additions not yet sent cannot be read, and is never written over: an
// addition refused now is kept for this run only.
void makeAdditionsUnwritable(MainWindowFixture &w)
{
    w.world.env().settings()->setValue(QStringLiteral("pending_shortcuts"), QByteArray("{\"someone@example.com\": ["));
}

// The window the list is in made the one the user works in: the sync mark answers under a
// failure only then.
bool activate(MainWindowFixture &w)
{
    w.window->activateWindow();
    return QTest::qWaitForWindowActive(w.window.get());
}

// The sync mark pressed with the mouse, or with Space once Tab has brought the focus to it.
void pressSyncMark(MainWindowFixture &w, bool keyboard)
{
    SyncIndicator *mark = w.view->header()->syncIndicator();
    if (!keyboard) {
        QTest::mouseClick(mark, Qt::LeftButton);
        return;
    }
    mark->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mark, Qt::Key_Space);
}
} // namespace

void MainWindowTest::anAdditionThatCouldNotBeKeptStays_data()
{
    QTest::addColumn<QString>("then"); // what the user does while the backend still refuses additions
    QTest::newRow("refresh control") << "refresh";
    QTest::newRow("an edit of another row") << "edit";
    QTest::newRow("another addition refused") << "add";
    QTest::newRow("the window shown again") << "show";
    QTest::newRow("deleted") << "delete";
}

// An addition the backend refused and the settings could not take is kept for the run: listed
// with its failure whatever reads the list and whatever else the user changes, and sent once the
// backend takes additions again. Deleted, it is never sent.
void MainWindowTest::anAdditionThatCouldNotBeKeptStays()
{
    QFETCH(QString, then);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    makeAdditionsUnwritable(w);
    backend.overrideRoute("POST", "/v2/shortcuts", {.status = 503, .body = unavailable});
    QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
    QVERIFY(w.settle());
    SyncErrorBanner *strip = w.view->syncBanner();
    const QString text = notKeptText + QStringLiteral("Server error 503: down");
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->text(), text);
    QStringList expected{"One: Fix this: One", "Three: Fix this:"};
    QCOMPARE(shown(w), expected);

    if (then == QLatin1String("refresh")) {
        QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
    } else if (then == QLatin1String("edit")) {
        QVERIFY(editPrompt(w, 0, QStringLiteral("Changed prompt")));
        expected[0] = QStringLiteral("One: Changed prompt");
    } else if (then == QLatin1String("add")) {
        QVERIFY(addThroughEditor(w, QStringLiteral("Four"), 21, QStringLiteral("⌘+4")));
        expected.append(QStringLiteral("Four: Fix this:"));
    } else if (then == QLatin1String("show")) {
        w.window->hide();
        w.window->show();
    } else {
        w.clickRowButton(1, Button::Delete);
        expected.removeLast();
    }
    QVERIFY(w.settle());
    QCOMPARE(shown(w), expected);
    const bool waiting = then != QLatin1String("delete");
    QCOMPARE(strip->isVisible(), waiting);
    if (waiting)
        QCOMPARE(strip->text(), text);

    // The backend takes additions again: what waits is sent, each once; a deleted one never.
    backend.clearOverride("POST", "/v2/shortcuts");
    const int posts = int(backend.requestsMatching("POST", "/v2/shortcuts").size());
    QTest::mouseClick(waiting ? static_cast<QWidget *>(strip->retryButton()) : w.view->toolbar()->refreshButton(), Qt::LeftButton);
    QVERIFY(w.settle());
    QCOMPARE(backendHolds(w), expected);
    QCOMPARE(shown(w), expected);
    QCOMPARE(int(backend.requestsMatching("POST", "/v2/shortcuts").size()), posts + int(expected.size()) - 1);
    QVERIFY(!strip->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::theSyncMarkSendsARefusedChangeAgain_data()
{
    QTest::addColumn<bool>("edit");     // else a deletion
    QTest::addColumn<bool>("keyboard"); // Space on the mark; else a click
    QTest::addColumn<bool>("refreshFirst"); // the refresh control pressed before the mark
    QTest::newRow("edit, click") << true << false << false;
    QTest::newRow("edit, Space") << true << true << false;
    QTest::newRow("edit, refresh control, then Space") << true << true << true;
    QTest::newRow("deletion, click") << false << false << false;
    QTest::newRow("deletion, refresh control, then click") << false << false << true;
}

// The mark under a refused change says it tries the sync again: it sends the change again, as
// Retry does. No read the user asks for meanwhile shows the change as synced.
void MainWindowTest::theSyncMarkSendsARefusedChangeAgain()
{
    QFETCH(bool, edit);
    QFETCH(bool, keyboard);
    QFETCH(bool, refreshFirst);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    const QByteArray method = edit ? "PUT" : "DELETE";
    backend.overrideRoute(method, "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .times = 1});
    const QStringList before = backendHolds(w);
    QVERIFY(changeFirstRow(w, edit));
    QVERIFY(w.settle());
    SyncErrorBanner *strip = w.view->syncBanner();
    SyncIndicator *mark = w.view->header()->syncIndicator();
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->text(), refusalText(edit));
    QCOMPARE(mark->accessibleDescription(), QStringLiteral("Tries the sync again"));

    if (refreshFirst) {
        QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
        QVERIFY(w.settle());
        QCOMPARE(shown(w), before);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(), refusalText(edit));
        QCOMPARE(mark->state(), SyncIndicator::State::Error);
    }
    const int sent = backend.countOf(method, "/v2/shortcuts/");
    QVERIFY(activate(w));
    pressSyncMark(w, keyboard);
    QVERIFY(w.settle());
    QCOMPARE(backend.countOf(method, "/v2/shortcuts/"), sent + 1);
    const QStringList changed = edit ? QStringList{"One: Changed prompt", "Two: Fix this: Two"} : QStringList{"Two: Fix this: Two"};
    QCOMPARE(backendHolds(w), changed);
    QCOMPARE(shown(w), changed);
    QVERIFY(!strip->isVisible());
    QCOMPARE(mark->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::aPressWhileAChangeIsUnderWaySendsNothingMore_data()
{
    QTest::addColumn<QString>("change");  // "edit", "delete", or "add": an addition the settings could not keep
    QTest::addColumn<QString>("presses"); // "retry twice", "double-click" (on Retry) or "retry, mark"
    for (const char *change : {"edit", "delete", "add"})
        for (const char *presses : {"retry twice", "double-click", "retry, mark"})
            QTest::addRow("%s, %s", change, presses) << QString::fromLatin1(change) << QString::fromLatin1(presses);
}

// The backend refused a change and is back, but slow. A second press (Retry again, a
// double-click, the sync mark) while the change's request is under way sends nothing more: the
// backend gets the change once, and the list shows it once.
void MainWindowTest::aPressWhileAChangeIsUnderWaySendsNothingMore()
{
    QFETCH(QString, change);
    QFETCH(QString, presses);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    const bool add = change == QLatin1String("add");
    const QByteArray method = add ? "POST" : change == QLatin1String("edit") ? "PUT" : "DELETE";
    const QString route = add ? QStringLiteral("/v2/shortcuts") : QStringLiteral("/v2/shortcuts/:id");
    QStringList expected{"One: Fix this: One", "Two: Fix this: Two"};
    backend.overrideRoute(method, route, {.status = 500, .body = databaseDown});
    if (add) {
        makeAdditionsUnwritable(w);
        QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
        expected.append(QStringLiteral("Three: Fix this:"));
    } else {
        QVERIFY(changeFirstRow(w, change == QLatin1String("edit")));
        if (change == QLatin1String("edit"))
            expected[0] = QStringLiteral("One: Changed prompt");
        else
            expected.removeFirst();
    }
    QVERIFY(w.settle());
    SyncErrorBanner *strip = w.view->syncBanner();
    QVERIFY(strip->isVisible());

    backend.overrideRoute(method, route, {.delayMs = 800});
    const qsizetype sent = backend.requestsMatching(method, route).size();
    QVERIFY(activate(w));
    QWidget *retry = strip->retryButton();
    const QPoint at = w.window->mapFromGlobal(retry->mapToGlobal(retry->rect().center()));
    QTest::mouseClick(retry, Qt::LeftButton);
    if (presses == QLatin1String("double-click")) {
        // The second press of a double-click lands where the first did, on whatever is there now.
        if (QWidget *there = w.window->childAt(at))
            QTest::mouseClick(there, Qt::LeftButton, {}, there->mapFrom(w.window.get(), at));
    } else {
        QTest::qWait(100);
        if (presses == QLatin1String("retry, mark"))
            pressSyncMark(w, false);
        else if (strip->isVisible()) // pressed again only where it still stands
            QTest::mouseClick(retry, Qt::LeftButton);
    }
    // The slow answer comes after the requests have gone quiet.
    QVERIFY(waitUntil([&] { return !strip->isVisible() && w.view->header()->syncIndicator()->state() == SyncIndicator::State::Synced; }, 10000));
    QVERIFY(w.settle());
    QCOMPARE(backend.requestsMatching(method, route).size(), sent + 1);
    QCOMPARE(backendHolds(w), expected);
    QCOMPARE(shown(w), expected);
    QVERIFY(!strip->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::anAdditionWhoseAnswerWasLostIsNotSentTwice_data()
{
    QTest::addColumn<bool>("kept");   // the settings take the addition; else they cannot
    QTest::addColumn<bool>("resend"); // the answer lost is that of the addition sent again; else of the addition itself
    QTest::newRow("not kept, its own answer lost") << false << false;
    QTest::newRow("not kept, the answer to its resend lost") << false << true;
    QTest::newRow("kept, its own answer lost") << true << false;
    QTest::newRow("kept, the answer to its resend lost") << true << true;
}

// The backend created the shortcut, but its answer never came (the connection reset after the
// work). The addition is matched against the backend's list before it is sent again: one copy in
// the backend and in the list, whatever the user presses next.
void MainWindowTest::anAdditionWhoseAnswerWasLostIsNotSentTwice()
{
    QFETCH(bool, kept);
    QFETCH(bool, resend);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    if (!kept)
        makeAdditionsUnwritable(w);
    SyncErrorBanner *strip = w.view->syncBanner();
    const RouteOverride lost{.times = 1, .resetAfterHandling = true};
    qsizetype posts = backend.requestsMatching("POST", "/v2/shortcuts").size();
    if (resend) {
        backend.overrideRoute("POST", "/v2/shortcuts", {.status = 503, .body = unavailable});
        QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
        QVERIFY(w.settle());
        QVERIFY(strip->isVisible());
        backend.overrideRoute("POST", "/v2/shortcuts", lost);
        posts = backend.requestsMatching("POST", "/v2/shortcuts").size();
        QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    } else {
        backend.overrideRoute("POST", "/v2/shortcuts", lost);
        QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
    }
    QVERIFY(w.settle());
    const QStringList expected{"One: Fix this: One", "Three: Fix this:"};
    QCOMPARE(backendHolds(w), expected);
    QCOMPARE(shown(w), expected);

    // What the user may press next reads the list, or sends what still waits: nothing is sent again.
    if (strip->isVisible())
        QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    QVERIFY(w.settle());
    QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
    QVERIFY(w.settle());
    QCOMPARE(backend.requestsMatching("POST", "/v2/shortcuts").size(), posts + 1);
    QCOMPARE(backendHolds(w), expected);
    QCOMPARE(shown(w), expected);
    QVERIFY(!strip->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::aRefusedEditOfAShortcutDeletedElsewhereIsToldDropped_data()
{
    QTest::addColumn<bool>("bySync"); // the periodic sync finds it; else the refresh control
    QTest::newRow("refresh control") << false;
    QTest::newRow("periodic sync") << true;
}

// A refused edit waits to be sent; once the backend no longer has the shortcut (deleted on another
// device), there is nothing left to send it to. The user is told that the change was not saved,
// rather than shown a list that looks synced, whatever read finds it, and the next press answers it.
void MainWindowTest::aRefusedEditOfAShortcutDeletedElsewhereIsToldDropped()
{
    QFETCH(bool, bySync);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    backend.overrideRoute("PUT", "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .times = 1});
    const QString first = w.model()->shortcutAt(0).id;
    QVERIFY(editPrompt(w, 0, QStringLiteral("Changed prompt")));
    QVERIFY(w.settle());
    SyncErrorBanner *strip = w.view->syncBanner();
    QCOMPARE(strip->text(), refusalText(true));
    await(w.store()->shortcutsClient()->deleteShortcut(first));

    NotificationWatch watch;
    if (bySync)
        await(w.store()->refreshShortcuts(CloudShortcutStoreV2::Reload::Quiet)); // what each sync runs
    else
        QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
    QVERIFY(w.settle());
    const QString dropped = QStringLiteral("Your change to \"One\" was not saved: the shortcut no longer exists in the cloud.");
    QCOMPARE(shown(w), QStringList{"Two: Fix this: Two"});
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->text(), dropped);
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Error);
    QCOMPARE(watch.said, QStringList{dropped});

    QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    QVERIFY(w.settle());
    QVERIFY(!strip->isVisible());
    QCOMPARE(backend.countOf("PUT", "/v2/shortcuts/"), 1);
    QCOMPARE(backendHolds(w), QStringList{"Two: Fix this: Two"});
}

// Two changes refused one after the other: the second refusal takes the banner, and the first
// still waits to be sent. One Retry sends both.
void MainWindowTest::everyRefusedChangeIsSentAgain()
{
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    w.add(QStringLiteral("Three"), QStringLiteral("⌘+3"));
    QVERIFY(w.open(3, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    backend.overrideRoute("PUT", "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .times = 1});
    backend.overrideRoute("DELETE", "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .times = 1});
    QVERIFY(editPrompt(w, 0, QStringLiteral("Changed prompt")));
    QVERIFY(w.settle());
    w.clickRowButton(2, Button::Delete);
    QVERIFY(w.settle());
    SyncErrorBanner *strip = w.view->syncBanner();
    QCOMPARE(strip->text(), refusalText(false));
    QCOMPARE(shown(w), (QStringList{"One: Fix this: One", "Two: Fix this: Two", "Three: Fix this: Three"}));

    QTest::mouseClick(strip->retryButton(), Qt::LeftButton);
    QVERIFY(w.settle());
    QCOMPARE(backend.countOf("PUT", "/v2/shortcuts/"), 2);
    QCOMPARE(backend.countOf("DELETE", "/v2/shortcuts/"), 2);
    const QStringList changed{"One: Changed prompt", "Two: Fix this: Two"};
    QCOMPARE(backendHolds(w), changed);
    QCOMPARE(shown(w), changed);
    QVERIFY(!strip->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::aRefusedAdditionSentAgainWhileTwoReadsRun_data()
{
    QTest::addColumn<bool>("accepted"); // the backend's answer to the addition sent again
    QTest::newRow("refused again") << false;
    QTest::newRow("accepted now") << true;
}

// A refused addition is sent again by the next read. With the hot keys running, the window's read
// and the registrar's read run together: the one that finds the addition already being sent by
// the other does not send it again, nor show its list without it: it waits for the outcome. The
// failure stays on show until the outcome is in, and the outcome shows, whichever read ends last.
void MainWindowTest::aRefusedAdditionSentAgainWhileTwoReadsRun()
{
    QFETCH(bool, accepted);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    // Refused at once; sent again, it waits for the test to let the backend act and answer.
    const RouteOverride again = accepted ? RouteOverride{.held = true, .actOnRelease = true}
                                         : RouteOverride{.status = 500, .body = databaseDown, .held = true};
    backend.overrideRoute("POST", "/v2/shortcuts", {.status = 500, .body = databaseDown, .times = 1});
    QObject::connect(&backend, &StandInBackend::requestRecorded, &w.observer, [&backend, &w, again](const QByteArray &method) {
        if (method == "POST")
            QTimer::singleShot(0, &w.observer, [&backend, again] { backend.overrideRoute("POST", "/v2/shortcuts", again); });
    });
    const int posts = backend.countOf("POST", "/v2/shortcuts");
    CloudShortcutStoreV2 *store = w.store();
    bool refused = false;
    bool cleared = false;
    QObject::connect(store, &CloudShortcutStoreV2::syncErrorChanged, &w.observer, [&] {
        if (store->syncError())
            refused = true;
        else if (refused)
            cleared = true;
    });
    NotificationWatch watch;
    QSignalSpy waits(store->findChild<PendingShortcutAdditions *>(), &PendingShortcutAdditions::waitsForSending);
    QVERIFY(addThroughEditor(w, QStringLiteral("Three")));

    // The reads that follow the refusal start together: one sends the addition again (held), the
    // other waits for its outcome.
    QVERIFY(waitUntil([&] { return backend.countOf("POST", "/v2/shortcuts") == posts + 2 && waits.count() >= 1; }));
    QVERIFY(refused);
    QVERIFY(!cleared);
    QCOMPARE(backend.heldAnswers(), 1);
    backend.releaseHeldAnswers();
    QVERIFY(w.settle());

    const QString text = QStringLiteral("Shortcut saved locally. Cloud sync failed: Server error 500: Database unavailable");
    SyncErrorBanner *strip = w.view->syncBanner();
    QCOMPARE(w.shownNames(), (QStringList{"One", "Three"}));
    QCOMPARE(watch.said, QStringList{text});
    if (!accepted) {
        QVERIFY(!cleared);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(), text);
        QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Error);
        return;
    }
    QCOMPARE(backend.countOf("POST", "/v2/shortcuts"), posts + 2);
    QCOMPARE(w.backendNames(), (QStringList{"One", "Three"}));
    // The backend's record, not the one kept while it waited.
    QCOMPARE(w.model()->shortcutAt(1).id, backend.module<StandInShortcuts>().shortcutsOf(w.user).at(1).value(QStringLiteral("id")).toString());
    QVERIFY(!strip->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::aChangeWhileTheEditAfterACreationIsSentHolds_data()
{
    QTest::addColumn<bool>("deletes"); // else the user edits the row again
    QTest::newRow("deleted") << true;
    QTest::newRow("edited again") << false;
}

// A refused addition is sent again by Retry and edited while its creation is under way: the edit
// follows the creation to the record. While that edit is under way, the user deletes the row or
// edits it again: the backend ends with what the user did, reached once, and the window shows
// just that, synced.
void MainWindowTest::aChangeWhileTheEditAfterACreationIsSentHolds()
{
    QFETCH(bool, deletes);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    backend.overrideRoute("POST", "/v2/shortcuts", {.status = 500, .body = databaseDown});
    QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
    QVERIFY(w.settle());
    QCOMPARE(shown(w), (QStringList{"One: Fix this: One", "Three: Fix this:"}));

    const qsizetype posts = backend.requestsMatching("POST", "/v2/shortcuts").size();
    backend.overrideRoute("POST", "/v2/shortcuts", {.held = true, .actOnRelease = true});
    backend.overrideRoute("PUT", "/v2/shortcuts/:id", {.held = true, .actOnRelease = true});
    QTest::mouseClick(w.view->syncBanner()->retryButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return backend.heldAnswers() == 1; }));
    QVERIFY(editPrompt(w, 1, QStringLiteral("First edit")));
    backend.releaseHeldAnswers();
    QVERIFY(waitUntil([&] { return backend.requestsMatching("PUT", "/v2/shortcuts/:id").size() == 1 && backend.heldAnswers() == 1; }));
    if (deletes)
        w.clickRowButton(1, Button::Delete);
    else
        QVERIFY(editPrompt(w, 1, QStringLiteral("Last edit")));
    QVERIFY(waitUntil([&] { return w.rows() == (deletes ? 1 : 2); }));
    backend.clearOverrides();
    backend.releaseHeldAnswers();
    QVERIFY(w.settle());
    QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
    QVERIFY(w.settle());

    const QStringList expected = deletes ? QStringList{"One: Fix this: One"} : QStringList{"One: Fix this: One", "Three: Last edit"};
    QCOMPARE(backendHolds(w), expected);
    QCOMPARE(shown(w), expected);
    QCOMPARE(backend.requestsMatching("POST", "/v2/shortcuts").size(), posts + 1);
    QCOMPARE(backend.requestsMatching("DELETE", "/v2/shortcuts/:id").size(), deletes ? 1 : 0);
    int lastEditSent = 0;
    for (const RecordedRequest &put : backend.requestsMatching("PUT", "/v2/shortcuts/:id"))
        lastEditSent += put.json().value(QStringLiteral("promptTemplate")).toString() == QLatin1String("Last edit");
    QCOMPARE(lastEditSent, deletes ? 0 : 1);
    QVERIFY(!w.view->syncBanner()->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

namespace {
// Records whether the mark ever says "synced" from now on.
struct SyncedWatch {
    explicit SyncedWatch(MainWindowFixture &w)
    {
        CloudShortcutStoreV2 *store = w.store();
        QObject::connect(store, &CloudShortcutStoreV2::changed, &context, [this, store] {
            if (SyncIndicator::stateFor(store->isLoading(), store->syncError(), store->lastSyncTime()) == SyncIndicator::State::Synced)
                sawSynced = true;
        });
    }
    QObject context;
    bool sawSynced = false;
};

// Another read is sending the refused addition (its answer held): the reads that find it under way
// are left to run to their end, as they do when they take no notice of it. They cannot end before
// the addition's outcome where they wait for it, so this waits in vain there, for a bounded time.
void letTheOtherReadsRun(MainWindowFixture &w)
{
    const bool ended = waitUntil([&] { return !w.store()->isLoading(); }, 1500);
    Q_UNUSED(ended);
}
} // namespace

void MainWindowTest::aRefusedAdditionIsNeverShownSynced_data()
{
    QTest::addColumn<QString>("then"); // what follows the refused addition; the backend refuses additions throughout
    QTest::addColumn<bool>("kept");    // the settings take the addition; else they cannot
    QTest::newRow("a refused edit of another row, Retry") << "retry" << true;
    QTest::newRow("a refused edit of another row, Retry, not kept") << "retry" << false;
    QTest::newRow("refresh control while the periodic sync sends it") << "refresh during sync" << true;
    QTest::newRow("sign-out and sign-in, not kept") << "sign in again" << false;
}

// The backend does not have the addition: whatever reads the list meanwhile, whichever read sends
// the addition again and whichever answer comes last, the mark never says synced and the banner
// tells the addition's failure once everything has come to rest.
void MainWindowTest::aRefusedAdditionIsNeverShownSynced()
{
    QFETCH(QString, then);
    QFETCH(bool, kept);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    if (!kept)
        makeAdditionsUnwritable(w);
    const RouteOverride refuse{.status = 500, .body = databaseDown};
    backend.overrideRoute("POST", "/v2/shortcuts", refuse);
    QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
    QVERIFY(w.settle());
    const QString text = (kept ? QStringLiteral("Shortcut saved locally. Cloud sync failed: ") : notKeptText)
                       + QStringLiteral("Server error 500: Database unavailable");
    QCOMPARE(w.view->syncBanner()->text(), text);
    std::optional<SyncedWatch> watch;
    watch.emplace(w);

    if (then == QLatin1String("retry")) {
        backend.overrideRoute("PUT", "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .times = 1});
        QVERIFY(editPrompt(w, 0, QStringLiteral("Changed prompt")));
        QVERIFY(w.settle());
        QCOMPARE(w.view->syncBanner()->text(), refusalText(true));
        QTest::mouseClick(w.view->syncBanner()->retryButton(), Qt::LeftButton);
        QVERIFY(w.settle());
        QCOMPARE(backendHolds(w).first(), QStringLiteral("One: Changed prompt"));
    } else if (then == QLatin1String("refresh during sync")) {
        backend.overrideRoute("POST", "/v2/shortcuts", {.status = 500, .body = databaseDown, .held = true});
        launch(w.store()->refreshShortcuts(CloudShortcutStoreV2::Reload::Quiet), &app.hotKeys); // what each sync runs
        QVERIFY(waitUntil([&] { return backend.heldAnswers() == 1; }));
        backend.overrideRoute("POST", "/v2/shortcuts", refuse);
        QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
        letTheOtherReadsRun(w);
        backend.releaseHeldAnswers();
        QVERIFY(w.settle());
    } else {
        await(w.world.account().auth()->signOut());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        backend.overrideRoute("POST", "/v2/shortcuts", {.status = 500, .body = databaseDown, .held = true});
        watch.reset();
        signInTestUser(w.world);
        QVERIFY(followTheNewList(w));
        watch.emplace(w);
        QVERIFY(waitUntil([&] { return backend.heldAnswers() == 1; }));
        backend.overrideRoute("POST", "/v2/shortcuts", refuse);
        letTheOtherReadsRun(w);
        backend.releaseHeldAnswers();
        QVERIFY(w.settle());
    }
    QVERIFY(!watch->sawSynced);
    QVERIFY(!w.backendNames().contains(QStringLiteral("Three")));
    QVERIFY(w.shownNames().contains(QStringLiteral("Three")));
    QVERIFY(w.view->syncBanner()->isVisible());
    QCOMPARE(w.view->syncBanner()->text(), text);
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Error);
}

void MainWindowTest::oneRequestPerShortcutAtATime_data()
{
    QTest::addColumn<QString>("first");  // "save", or "retry": Retry sending a refused save again
    QTest::addColumn<QString>("second"); // "save" or "delete", pressed while the first is under way
    QTest::newRow("a save, then a save") << "save" << "save";
    QTest::newRow("Retry's resend, then a save") << "retry" << "save";
    QTest::newRow("a save, then a deletion") << "save" << "delete";
}

// A second change of a shortcut while its first request is under way goes out once the first has
// been answered: a backend that carries out requests out of order can never apply the older
// change after the newer one, and the list shows what the backend holds.
void MainWindowTest::oneRequestPerShortcutAtATime()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Two"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    const RouteOverride hold{.held = true, .actOnRelease = true};
    if (first == QLatin1String("retry")) {
        backend.overrideRoute("PUT", "/v2/shortcuts/:id", {.status = 500, .body = databaseDown, .times = 1});
        QVERIFY(editPrompt(w, 0, QStringLiteral("Older prompt")));
        QVERIFY(w.settle());
        QVERIFY(w.view->syncBanner()->isVisible());
        backend.overrideRoute("PUT", "/v2/shortcuts/:id", hold);
        QTest::mouseClick(w.view->syncBanner()->retryButton(), Qt::LeftButton);
    } else {
        backend.overrideRoute("PUT", "/v2/shortcuts/:id", hold);
        QVERIFY(editPrompt(w, 0, QStringLiteral("Older prompt")));
    }
    QVERIFY(waitUntil([&] { return backend.heldAnswers() == 1; }));
    backend.overrideRoute("DELETE", "/v2/shortcuts/:id", hold);
    QStringList expected;
    if (second == QLatin1String("save")) {
        QVERIFY(editPrompt(w, 0, QStringLiteral("Newer prompt")));
        expected = QStringList{"One: Newer prompt", "Two: Fix this: Two"};
    } else {
        w.clickRowButton(0, Button::Delete);
        expected = QStringList{"Two: Fix this: Two"};
    }
    QVERIFY(w.settle());
    // What the backend holds back now, it carries out newest first.
    backend.clearOverrides();
    backend.releaseHeldAnswers(StandInBackend::Order::NewestFirst);
    QVERIFY(w.settle());
    QCOMPARE(backendHolds(w), expected);
    QCOMPARE(shown(w), expected);
    QVERIFY(!w.view->syncBanner()->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::aChangeAfterALostAnswerReachesTheRecord_data()
{
    QTest::addColumn<bool>("kept"); // the settings take the addition; else they cannot
    QTest::addColumn<bool>("edit"); // the new row edited; else deleted
    QTest::newRow("edit, kept") << true << true;
    QTest::newRow("edit, not kept") << false << true;
    QTest::newRow("deletion, kept") << true << false;
    QTest::newRow("deletion, not kept") << false << false;
}

// The backend creates the shortcut but its answer is lost, and the read after it fails: the user
// edits or deletes the new row before a read succeeds. The backend's record is what was sent, not
// the edited row: it stands for the addition, which is not created again, and the change reaches it.
void MainWindowTest::aChangeAfterALostAnswerReachesTheRecord()
{
    QFETCH(bool, kept);
    QFETCH(bool, edit);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    if (!kept)
        makeAdditionsUnwritable(w);
    const qsizetype posts = backend.requestsMatching("POST", "/v2/shortcuts").size();
    backend.overrideRoute("POST", "/v2/shortcuts", {.times = 1, .resetAfterHandling = true});
    backend.overrideRoute("GET", "/v2/shortcuts", {.status = 503, .body = unavailable});
    QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
    QVERIFY(w.settle());
    QCOMPARE(shown(w), (QStringList{"One: Fix this: One", "Three: Fix this:"}));
    if (edit)
        QVERIFY(editPrompt(w, 1, QStringLiteral("Changed prompt")));
    else
        w.clickRowButton(1, Button::Delete);
    QVERIFY(w.settle());

    backend.clearOverrides();
    QTest::mouseClick(w.view->toolbar()->refreshButton(), Qt::LeftButton);
    QVERIFY(w.settle());
    const QStringList expected = edit ? QStringList{"One: Fix this: One", "Three: Changed prompt"} : QStringList{"One: Fix this: One"};
    QCOMPARE(backendHolds(w), expected);
    QCOMPARE(shown(w), expected);
    QCOMPARE(backend.requestsMatching("POST", "/v2/shortcuts").size(), posts + 1);
    QVERIFY(!w.view->syncBanner()->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::aChangeWhileTheNextAdditionIsSentReachesTheRecord_data()
{
    QTest::addColumn<bool>("bySync");    // the periodic sync sends the additions; else Retry
    QTest::addColumn<QString>("change"); // what the user does to the first addition once it is made
    QTest::newRow("Retry, an edit") << false << "edit";
    QTest::newRow("periodic sync, an edit") << true << "edit";
    QTest::newRow("Retry, an edit begun before the first was made") << false << "early edit";
    QTest::newRow("Retry, a deletion") << false << "deletion";
    QTest::newRow("Retry, an edit of a record deleted elsewhere") << false << "gone";
}

// Two refused additions are sent again one after the other. The first is made; while the second
// is on its way, the user changes the first. The change goes to the record the backend made, and
// the list shows each shortcut once. Only a record the backend says it no longer has is told gone.
void MainWindowTest::aChangeWhileTheNextAdditionIsSentReachesTheRecord()
{
    QFETCH(bool, bySync);
    QFETCH(QString, change);
    MainWindowFixture w;
    RunningApplication app(w);
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1, MainWindowFixture::Host::MainWindow));
    QVERIFY(w.settle());
    StandInBackend &backend = w.world.backend();
    backend.overrideRoute("POST", "/v2/shortcuts", {.status = 500, .body = databaseDown});
    QVERIFY(addThroughEditor(w, QStringLiteral("Three")));
    QVERIFY(addThroughEditor(w, QStringLiteral("Four"), 21, QStringLiteral("⌘+4")));
    QVERIFY(w.settle());
    QCOMPARE(shown(w), (QStringList{"One: Fix this: One", "Three: Fix this:", "Four: Fix this:"}));

    // Sent again, an addition is made only when the test lets the backend act.
    backend.overrideRoute("POST", "/v2/shortcuts", {.held = true, .actOnRelease = true});
    const qsizetype posts = backend.requestsMatching("POST", "/v2/shortcuts").size();
    if (bySync)
        launch(w.store()->refreshShortcuts(CloudShortcutStoreV2::Reload::Quiet), &app.hotKeys); // what each sync runs
    else
        QTest::mouseClick(w.view->syncBanner()->retryButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return backend.heldAnswers() == 1; }));
    QPointer<AddShortcutView> early;
    if (change == QLatin1String("early edit")) {
        early = openRowEditor(w, 1);
        QVERIFY(early);
    }
    backend.releaseHeldAnswers();
    QVERIFY(waitUntil([&] { return backend.requestsMatching("POST", "/v2/shortcuts").size() == posts + 2 && backend.heldAnswers() == 1; }));
    const QList<QJsonObject> made = backend.module<StandInShortcuts>().shortcutsOf(w.user);
    QCOMPARE(made.size(), 2);
    const QString record = made.at(1).value(QStringLiteral("id")).toString();
    if (change == QLatin1String("gone"))
        await(w.store()->shortcutsClient()->deleteShortcut(record));

    NotificationWatch watch;
    const bool deletion = change == QLatin1String("deletion");
    const bool gone = change == QLatin1String("gone");
    const QByteArray method = deletion ? "DELETE" : "PUT";
    const qsizetype sent = backend.requestsMatching(method, "/v2/shortcuts/:id").size();
    if (deletion)
        w.clickRowButton(1, Button::Delete);
    else
        QVERIFY(savePrompt(early ? early : openRowEditor(w, 1), QStringLiteral("Changed prompt")));
    QVERIFY(waitUntil([&] { return backend.requestsMatching(method, "/v2/shortcuts/:id").size() == sent + 1; }));
    const QStringList expected = deletion || gone ? QStringList{"One: Fix this: One", "Four: Fix this:"}
                                                  : QStringList{"One: Fix this: One", "Three: Changed prompt", "Four: Fix this:"};
    // What the backend answered shows while the second addition still waits for its answer.
    if (!gone)
        QVERIFY(waitUntil([&] { return shown(w) == expected; }));
    backend.releaseHeldAnswers();
    QVERIFY(w.settle());

    const QList<RecordedRequest> changes = backend.requestsMatching(method, "/v2/shortcuts/:id").mid(sent);
    QCOMPARE(changes.size(), 1);
    QVERIFY2(changes.at(0).path.endsWith("/" + record.toUtf8()), changes.at(0).path.constData());
    QCOMPARE(backend.requestsMatching("POST", "/v2/shortcuts").size(), posts + 2);
    QCOMPARE(backendHolds(w), expected);
    QCOMPARE(shown(w), expected);
    SyncErrorBanner *strip = w.view->syncBanner();
    if (gone) {
        const QString dropped = QStringLiteral("Your change to \"Three\" was not saved: the shortcut no longer exists in the cloud.");
        QCOMPARE(strip->text(), dropped);
        QVERIFY(watch.said.contains(dropped));
        return;
    }
    QVERIFY2(watch.said.isEmpty(), qPrintable(watch.said.join(QLatin1Char('\n'))));
    QVERIFY(!strip->isVisible());
    QCOMPARE(w.view->header()->syncIndicator()->state(), SyncIndicator::State::Synced);
}

void MainWindowTest::syncIndicatorStates()
{
    const QDateTime when(QDate(2025, 3, 1), QTime(14, 5), Qt::LocalTime);
    using State = SyncIndicator::State;
    // Loading wins over everything; an error over a sync time.
    QCOMPARE(SyncIndicator::stateFor(true, QStringLiteral("x"), when), State::Loading);
    QCOMPARE(SyncIndicator::stateFor(false, QStringLiteral("x"), when), State::Error);
    QCOMPARE(SyncIndicator::stateFor(false, std::nullopt, std::nullopt), State::NeverSynced);
    QCOMPARE(SyncIndicator::stateFor(false, std::nullopt, when), State::Synced);
    QCOMPARE(SyncIndicator::textsFor(State::NeverSynced, std::nullopt, std::nullopt).toolTip, QStringLiteral("Cloud sync"));
    QCOMPARE(SyncIndicator::textsFor(State::Synced, std::nullopt, when).toolTip,
             QStringLiteral("Last synced: ") + QLocale().toString(QTime(14, 5), QLocale::ShortFormat));
    // A press sends again what a failure on show refused, also while the ring turns over it.
    QCOMPARE(SyncIndicator::textsFor(State::Loading, QStringLiteral("x"), when).description, QStringLiteral("Tries the sync again"));
    QCOMPARE(SyncIndicator::textsFor(State::Loading, std::nullopt, when).description, QStringLiteral("Refreshes the shortcuts from the cloud"));
}

namespace {
// Counts what the widget and its children draw.
struct PaintCounter : QObject {
    int paints = 0;
    explicit PaintCounter(QWidget *widget)
    {
        widget->installEventFilter(this);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

void MainWindowTest::quietReloadOfAnUnchangedListDrawsNothing()
{
    MainWindowFixture w;
    w.add(QStringLiteral("One"), QStringLiteral("⌘+1"));
    QVERIFY(w.open(1));
    SyncIndicator *indicator = w.view->header()->syncIndicator();
    QVERIFY(waitUntil([&] { return indicator->state() == SyncIndicator::State::Synced; }));
    QCoreApplication::processEvents(); // what the first list set off is drawn
    PaintCounter counter(indicator);
    const int reads = w.world.backend().countOf("GET", "/v2/shortcuts");
    await(w.store()->refreshShortcuts(CloudShortcutStoreV2::Reload::Quiet));
    QCoreApplication::processEvents();
    QCOMPARE(w.world.backend().countOf("GET", "/v2/shortcuts"), reads + 1);
    QCOMPARE(counter.paints, 0);
    QCOMPARE(indicator->state(), SyncIndicator::State::Synced);

    // The reload the user asks for shows its spinner.
    w.world.backend().overrideRoute("GET", "/v2/shortcuts", {.delayMs = 100});
    w.view->refreshShortcuts();
    QCOMPARE(indicator->state(), SyncIndicator::State::Loading);
    QVERIFY(waitUntil([&] { return !w.store()->isLoading(); }));
    QVERIFY(counter.paints > 0);
}

void MainWindowTest::historyButtonBringsTheOpenWindowToTheFront()
{
    MainWindowFixture w;
    QVERIFY(w.open(0));
    CompactButton *history = w.view->header()->historyButton();
    QTest::mouseClick(history, Qt::LeftButton);
    QPointer<PromptHistoryWindowController> first = w.view->historyController();
    QVERIFY(first);
    QVERIFY(first->window()->isVisible());
    QVERIFY(w.view->isShowingPromptHistory());
    // A second press while it is open: the same window, in front.
    first->window()->lower();
    QTest::mouseClick(history, Qt::LeftButton);
    QCOMPARE(w.view->historyController(), first.data());
    QVERIFY(first->window()->isVisible());
    // Closed, the next press opens a new one.
    first->close();
    QVERIFY(!w.view->isShowingPromptHistory());
    QVERIFY(waitUntil([&] { return first.isNull(); }));
    QTest::mouseClick(history, Qt::LeftButton);
    QVERIFY(w.view->historyController());
    QVERIFY(w.view->historyController()->window()->isVisible());
    w.view->historyController()->close();
}

void MainWindowTest::logsControlOpensTheUsageLogOfItsRow()
{
    MainWindowFixture w;
    std::optional<Shortcut> shownFor;
    w.services.makeUsageLogSheet = [&](const Shortcut &shortcut, QWidget *parent) {
        shownFor = shortcut;
        return new QDialog(parent);
    };
    w.add(QStringLiteral("First"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Second"), QStringLiteral("⌘+2"));
    QVERIFY(w.open(2));
    w.clickRowButton(1, Button::Logs);
    QVERIFY(shownFor);
    QCOMPARE(shownFor->name, QStringLiteral("Second"));
    QVERIFY(w.view->logsSheet());
    QCOMPARE(w.view->logsSheet()->windowModality(), Qt::WindowModal);
    QVERIFY(w.view->logsSheet()->isVisible());
    // One sheet at a time.
    w.clickRowButton(0, Button::Logs);
    QCOMPARE(shownFor->name, QStringLiteral("Second"));
    w.view->logsSheet()->close();
    QVERIFY(waitUntil([&] { return !w.view->logsSheet(); }));
}

void MainWindowTest::closingTheWindowKeepsTheHotKeys()
{
    MainWindowFixture w;
    QVERIFY(w.open(0));
    HotkeyManager *hotkeys = w.services.hotkeys;
    QVERIFY(hotkeys->registerHotkey(QStringLiteral("kept"), 40, 256, [] {}));
    QVERIFY(w.services.accessibility->isMonitoring());
    auto *events = static_cast<platform::FakeSystemEvents *>(w.services.systemEvents);

    // Each observer of the activation starts one refresh, and says so at once.
    auto refreshesOnActivation = [&] {
        ConsoleCapture capture;
        Q_EMIT events->becameActive();
        return capture.count(QStringLiteral("Auto-refresh on app becoming active"));
    };

    // Shown and hidden again and again: one activation observer while shown, none when hidden.
    for (int round = 0; round < 2; ++round) {
        w.view->hide();
        QVERIFY(hotkeys->hasHotkey(QStringLiteral("kept")));
        QVERIFY(!w.services.accessibility->isMonitoring());
        QCOMPARE(refreshesOnActivation(), 0);
        w.view->show();
        QVERIFY(w.services.accessibility->isMonitoring());
        QCOMPARE(refreshesOnActivation(), 1);
        QVERIFY(waitUntil([&] { return !w.store()->isLoading(); }));
    }
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
