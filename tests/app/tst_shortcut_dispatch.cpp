#include "RunSteps.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "app/ClipboardSink.h"
#include "app/HotkeyManager.h"
#include "app/HotkeyRegistrar.h"
#include "app/PopupSink.h"
#include "app/RunOutcomeText.h"
#include "app/SelectionService.h"
#include "app/ShortcutDispatcher.h"
#include "core/Console.h"
#include "execution/PromptExecutionService.h"
#include "platform/fake/FakeFocusReturn.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "AccountTesting.h"
#include "StandInBilling.h"
#include "StandInGeneration.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using testing::RouteOverride;
using testing::StandInBilling;
using testing::StandInGeneration;
using testing::StandInShortcuts;

namespace {

// Key and modifier values as the fake hotkey center records them: registering "⌘+K" shows up as
// the grab {K, cmd}, and "⌘+⇧+J" as {J, cmd | shift}.
constexpr quint32 cmd = 256;
constexpr quint32 shift = 512;
constexpr quint32 K = 40;
constexpr quint32 J = 38;
constexpr quint32 L = 37;

// One fixed instant for the environment clock and the dispatcher. A popup request id ends in it as
// seconds, so 1'700'000'000'250 ms gives the suffix "_1700000000.25", and {{now}} expands to its
// ISO text with milliseconds.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);

// The steps of runs as they reached the stand-in, in order.
QStringList steps(testing::StandInBackend &backend)
{
    return testing::runSteps(backend);
}

// A signed-in user's desk: fake desktop layers, the real services against the stand-in, and
// the registrar and dispatcher wired as the delegate wires them. The front application
// copies `selection` when the copy keystroke comes.
struct Desk {
    // Owns the fake platform layers and the services, so the raw pointers below stay valid for the
    // Desk's life.
    testing::TestEnvironment world;
    platform::FakeHotKeyCenter *hotKeys = world.hotKeys();
    platform::FakePasteboard *pasteboard = world.pasteboard();
    platform::FakeKeyPoster *poster = world.keyPoster();
    // Padded with spaces and a newline so that runs prove the selection is trimmed, reaching
    // generate as "Fix this:\n\nthe selected words".
    QString selection = QStringLiteral("  the selected words \n");
    QString userId;
    std::unique_ptr<HotkeyRegistrar> registrar;
    std::unique_ptr<ShortcutDispatcher> dispatcher;
    std::unique_ptr<PopupSink> popups;
    std::unique_ptr<ClipboardSink> clipboard;
    QList<PopupAnswer> results;
    QStringList windows;   // request ids of the result windows asked for
    // The requests under way when each window was asked for.
    QList<QStringList> requestsOutAtWindow;
    int beeps = 0;
    int nothingSelected = 0;
    int clipboardRuns = 0;          // running now
    // Counts every processingStarted and is never decremented, unlike clipboardRuns, so a test can
    // tell one run happened and also that it finished.
    int clipboardRunsStarted = 0;
    QObject observer;

    Desk()
    {
        auto &env = world.env();
        env.clock = [] { return kNow; };
        // A null selection leaves the pasteboard untouched, so the copy keystroke yields nothing
        // new; an empty or blank string is still written.
        poster->onCopy = [this] {
            if (!selection.isNull())
                pasteboard->setText(selection);
        };
        userId = testing::signInWithoutShortcuts(world).userId;

        // The first Timing field is the periodic pass interval; one hour keeps periodic passes out
        // of these tests, and the periodic trigger case shortens it to 30 ms.
        registrar = std::make_unique<HotkeyRegistrar>(world.desktop().hotkeys(), world.content().shortcuts(),
                                                      world.account().authContext(), HotkeyRegistrar::Timing{std::chrono::hours(1), 20ms});
        // The selection provider and clock are lambdas so the dispatcher reads the desktop
        // selection service at press time and stamps every run with kNow.
        dispatcher = std::make_unique<ShortcutDispatcher>(
            ShortcutDispatcher::Services{world.account().authContext(), world.execution().promptExecution(),
                                         world.content().actionCounters(), world.focusReturn()},
            [this] { return world.desktop().selection()->currentSelection(); }, [] { return kNow; });
        popups = std::make_unique<PopupSink>(env.endpoints.downloadPage);
        clipboard = std::make_unique<ClipboardSink>(pasteboard, nullptr);
        dispatcher->setSink(OutputAction::Popup, popups.get());
        dispatcher->setSink(OutputAction::Clipboard, clipboard.get());
        // The only link from a grabbed key to a run: without it a press is grabbed but never
        // dispatched.
        registrar->setTrigger([this](const Shortcut &s) { dispatcher->trigger(s); });
        QObject::connect(popups.get(), &PopupSink::resultWindowRequested, &observer,
                         [this](const QString &, const QString &, const QString &id) {
                             // Records the request id, then which network replies are still
                             // running at that moment, so a test can check when the window was
                             // asked for relative to the run's requests.
                             windows << id;
                             QStringList out;
                             for (QNetworkReply *reply : world.env().network()->findChildren<QNetworkReply *>())
                                 if (reply->isRunning())
                                     out << reply->url().path().section(QLatin1Char('/'), -2);
                             requestsOutAtWindow << out;
                         });
        QObject::connect(dispatcher.get(), &ShortcutDispatcher::beepRequested, &observer, [this] { ++beeps; });
        QObject::connect(dispatcher.get(), &ShortcutDispatcher::nothingSelected, &observer, [this] { ++nothingSelected; });
        QObject::connect(clipboard.get(), &ClipboardSink::processingStarted, &observer, [this] {
            ++clipboardRuns;
            ++clipboardRunsStarted;
        });
        // Paired with processingStarted, so clipboardRuns returns to 0 only when every started run
        // has finished.
        QObject::connect(clipboard.get(), &ClipboardSink::processingFinished, &observer, [this] { --clipboardRuns; });
        QObject::connect(popups.get(), &PopupSink::popupAnswered, &observer,
                         [this](const PopupAnswer &answer) { results << answer; });
    }

    // Defaults give a popup shortcut on gemini-2.5-flash with the template "Fix this:", so most
    // tests pass only a name and keys.
    void add(const QString &name, const QString &keys, const QString &action = "popup", const QString &model = "gemini-2.5-flash",
             const QString &promptTemplate = "Fix this:")
    {
        world.backend().module<StandInShortcuts>().add(userId, name, keys, promptTemplate, model, action);
    }
    // One registration pass to its end.
    bool registerAll()
    {
        // The spy exists before the pass starts, so a settle signal emitted during the call is
        // still caught.
        QSignalSpy settled(registrar.get(), &HotkeyRegistrar::registrationSettled);
        registrar->registerGlobalHotkeys();
        // wait() returns false when the signal already arrived, so an earlier emission in the spy
        // also counts as settled.
        return settled.wait(5000) || !settled.isEmpty();
    }
    QList<platform::FakeHotKeyCenter::Combination> grabs() const { return hotKeys->grabs().values(); }
    bool runsSettled()
    {
        return testing::waitUntil([&] { return steps(world.backend()).count("history") == steps(world.backend()).count("generate")
                                               && !steps(world.backend()).isEmpty(); },
                                  10000);
    }
};

} // namespace

class ShortcutDispatchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void registersTheSignedInUsersShortcuts();
    void registrationFollowsItsTriggers_data();
    void registrationFollowsItsTriggers();
    void signOutGivesEveryGrabBackAtOnce();
    void accountChangeGivesThePreviousGrabsBack();
    void passOverlappingASignOutRegistersNothing();
    void passOverAnUnchangedListChangesNothing();
    void promptIsBuilt_data();
    void promptIsBuilt();
    void popupRunDeliversItsAnswer();
    void clipboardRunReplacesTheClipboard();
    void failedClipboardRunLeavesTheClipboard();
    void nothingSelectedSendsNothing();
    void signedOutPressSendsNothing();
    void updateRequiredComesFromTheTypedError_data();
    void updateRequiredComesFromTheTypedError();
};

// Shows which declared keys become grabs: only combinations with a modifier, and only the first
// step of a sequence.
void ShortcutDispatchTest::registersTheSignedInUsersShortcuts()
{
    Desk desk;
    desk.add("Fix", "⌘+K");
    desk.add("Chain", "⌘+J, L");
    desk.add("Bare", "K");      // would take K from every application
    desk.add("Broken", "⌘+");   // names no key: never the A key
    ConsoleCapture console;
    QVERIFY(desk.registerAll());
    // A sequence's first step is grabbed: it wakes the key observer for the rest.
    const auto grabs = desk.grabs();
    // Four shortcuts yield two grabs: "Bare" lacks a modifier, "Broken" names no key, and "Chain"
    // contributes only ⌘+J.
    QCOMPARE(QSet<platform::FakeHotKeyCenter::Combination>(grabs.cbegin(), grabs.cend()),
             (QSet<platform::FakeHotKeyCenter::Combination>{{K, cmd}, {J, cmd}}));
    QCOMPARE(desk.world.content().shortcuts()->shortcuts().size(), 4);
    const auto ids = desk.world.content().shortcuts()->shortcuts();
    // The chain is the second shortcut added, and its remaining step is held as a sequence rather
    // than a grab.
    QVERIFY(desk.world.desktop().hotkeys()->hasSequence(ids.at(1).id));
    // A shortcut without a modifier is reported on the console instead of being grabbed.
    QVERIFY(console.contains("has no modifier"));
    QCOMPARE(desk.registrar->registeredAccount(), std::optional<QString>(testing::kTestEmail));
}

void ShortcutDispatchTest::registrationFollowsItsTriggers_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("shortcut list changed") << "shortcuts";
    QTest::newRow("sign-in state changed") << "authentication";
    QTest::newRow("application activated") << "activation";
    QTest::newRow("periodic") << "periodic";
}

// Each trigger must start a new pass that picks up a shortcut added after the first pass.
void ShortcutDispatchTest::registrationFollowsItsTriggers()
{
    QFETCH(QString, trigger);
    Desk desk;
    // Only the periodic case rebuilds the registrar with a 30 ms interval; its branch below does
    // nothing else, so the timer alone must bring the second grab.
    if (trigger == "periodic")
        desk.registrar = std::make_unique<HotkeyRegistrar>(desk.world.desktop().hotkeys(), desk.world.content().shortcuts(),
                                                           desk.world.account().authContext(), HotkeyRegistrar::Timing{30ms, 20ms});
    desk.add("Fix", "⌘+K");
    // setup() both runs the first pass and connects the triggers the cases rely on.
    desk.registrar->setup();
    QVERIFY(testing::waitUntil([&] { return desk.grabs().size() == 1; }));

    desk.add("Join", "⌘+J");
    // Announcing a list change, writing a signed-in state again and activating the application
    // each start a pass.
    if (trigger == "shortcuts")
        desk.world.desktop().hotkeys()->requestRegistration();
    else if (trigger == "authentication")
        testing::AuthStateWriter::signedIn(desk.world, testing::kTestEmail);
    else if (trigger == "activation")
        desk.registrar->appBecameActive();
    QVERIFY(testing::waitUntil([&] { return desk.grabs().size() == 2; }));
    QVERIFY(desk.grabs().contains({J, cmd}));
}

// Sign-out must release grabs and sequences immediately, not wait for a later registration pass.
void ShortcutDispatchTest::signOutGivesEveryGrabBackAtOnce()
{
    Desk desk;
    desk.add("Fix", "⌘+K");
    desk.add("Chain", "⌘+J, L");
    desk.registrar->setup();
    QVERIFY(testing::waitUntil([&] { return desk.grabs().size() == 2; }));
    const QString chain = desk.world.content().shortcuts()->shortcuts().at(1).id;
    QVERIFY(desk.world.desktop().hotkeys()->hasSequence(chain));

    testing::await(desk.world.account().auth()->signOut());
    QVERIFY(!desk.world.account().authContext()->isAuthenticated());
    // At once, not only after the delayed pass.
    QVERIFY(desk.grabs().isEmpty());
    QVERIFY(!desk.world.desktop().hotkeys()->hasSequence(chain));
    // press() reports false because no grab holds ⌘+K any more.
    QVERIFY(!desk.hotKeys->press(K, cmd));
    // The delayed pass and the periodic one keep it so.
    QVERIFY(desk.registerAll());
    QVERIFY(desk.grabs().isEmpty());
    // With no one signed in, the registrar records no account.
    QVERIFY(!desk.registrar->registeredAccount());
}

// Switching accounts must drop the first user's grabs and hold only the new user's keys.
void ShortcutDispatchTest::accountChangeGivesThePreviousGrabsBack()
{
    Desk desk;
    desk.add("Fix", "⌘+K");
    desk.registrar->setup();
    QVERIFY(testing::waitUntil([&] { return desk.grabs().size() == 1; }));

    testing::await(desk.world.account().auth()->signOut());
    const auto other = testing::signInWithoutShortcuts(desk.world, "other@example.com");
    desk.world.backend().module<StandInShortcuts>().add(other.userId, "Theirs", "⌘+⇧+J");
    desk.world.desktop().hotkeys()->requestRegistration();
    // Exactly one grab, ⌘+⇧+J, so the first user's ⌘+K was given back.
    QVERIFY(testing::waitUntil([&] { return desk.grabs() == QList<platform::FakeHotKeyCenter::Combination>{{J, cmd | shift}}; }));
    QCOMPARE(desk.registrar->registeredAccount(), std::optional<QString>("other@example.com"));
}

// A pass that started while signed in must not grab keys once a sign-out lands during its read.
void ShortcutDispatchTest::passOverlappingASignOutRegistersNothing()
{
    Desk desk;
    desk.add("Fix", "⌘+K");
    // The 300 ms delay on the list read leaves room for the sign-out to arrive mid-pass.
    desk.world.backend().overrideRoute("GET", "/v2/shortcuts", RouteOverride{.delayMs = 300});
    QSignalSpy settled(desk.registrar.get(), &HotkeyRegistrar::registrationSettled);
    desk.registrar->registerGlobalHotkeys();
    // Waits until the read has reached the backend, so the sign-out truly overlaps the pass.
    QVERIFY(testing::waitUntil([&] { return desk.world.backend().countOf("GET", "/v2/shortcuts") > 0; }));
    testing::AuthStateWriter::signedOut(desk.world);
    // The pass still settles, and finds nothing to grab.
    QVERIFY(testing::waitUntil([&] { return !settled.isEmpty(); }));
    QVERIFY(desk.grabs().isEmpty());
}

// A pass that finds the same list re-reads it but neither grabs again nor signals the store's
// observers.
void ShortcutDispatchTest::passOverAnUnchangedListChangesNothing()
{
    Desk desk;
    desk.add("Fix", "⌘+K");
    QVERIFY(desk.registerAll());
    auto *store = desk.world.content().shortcuts();
    QSignalSpy loading(store, &CloudShortcutStoreV2::isLoadingChanged);
    QSignalSpy list(store, &CloudShortcutStoreV2::shortcutsChanged);
    QSignalSpy failure(store, &CloudShortcutStoreV2::syncErrorChanged);
    const int reads = desk.world.backend().countOf("GET", "/v2/shortcuts");
    const int attempts = desk.hotKeys->grabAttempts();

    // The list is read again, and what it finds as it was is neither shown nor grabbed anew.
    QVERIFY(desk.registerAll());
    // Exactly one more read shows the pass ran, while grab attempts stay the same.
    QCOMPARE(desk.world.backend().countOf("GET", "/v2/shortcuts"), reads + 1);
    QCOMPARE(desk.hotKeys->grabAttempts(), attempts);
    QCOMPARE(desk.grabs(), (QList<platform::FakeHotKeyCenter::Combination>{{K, cmd}}));
    QCOMPARE(loading.size(), 0);
    QCOMPARE(list.size(), 0);
    QCOMPARE(failure.size(), 0);

    // A key another client holds is asked for again on every pass.
    desk.hotKeys->setTaken(J, cmd);
    desk.add("Join", "⌘+J");
    QVERIFY(desk.registerAll());
    QCOMPARE(desk.grabs().size(), 1);
    const int refused = desk.hotKeys->grabAttempts();
    QVERIFY(desk.registerAll());
    // A refused key is retried on each later pass, so the attempt count rises again.
    QVERIFY(desk.hotKeys->grabAttempts() > refused);
}

void ShortcutDispatchTest::promptIsBuilt_data()
{
    QTest::addColumn<QString>("promptTemplate");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("prompt");
    const QString now = "2023-11-14T22:13:20.250Z";
    // Template and selection are each trimmed, then joined by one blank line.
    QTest::newRow("joined by a blank line") << " Fix this:\n " << "\n words \t" << "Fix this:\n\nwords";
    // A template that is only whitespace leaves the selection alone as the prompt.
    QTest::newRow("blank template") << " \n\t" << "words" << "words";
    // {{now}} is replaced everywhere it occurs, in the template and in the selected text alike.
    QTest::newRow("now everywhere") << "At {{now}}: ({{now}})" << "{{now}}" << "At " + now + ": (" + now + ")\n\n" + now;
}

void ShortcutDispatchTest::promptIsBuilt()
{
    QFETCH(QString, promptTemplate);
    QFETCH(QString, selection);
    QFETCH(QString, prompt);
    QCOMPARE(ShortcutDispatcher::buildPrompt(promptTemplate, selection, kNow), prompt);
}

// The model is passed empty, yet generate below receives gemini-2.5-flash.
void ShortcutDispatchTest::popupRunDeliversItsAnswer()
{
    Desk desk;
    desk.add("Fix", "⌘+K", "popup", "");
    QVERIFY(desk.registerAll());
    QVERIFY(desk.hotKeys->press(K, cmd));
    QVERIFY(testing::waitUntil([&] { return !desk.results.isEmpty(); }, 10000));

    // The request id is the shortcut id plus "_" and kNow in seconds.
    const QString requestId = desk.world.content().shortcuts()->shortcuts().first().id + "_1700000000.25";
    QCOMPARE(desk.windows, QStringList{requestId});
    // The window was asked for once the run's first request was under way, never before.
    QCOMPARE(desk.requestsOutAtWindow, QList<QStringList>{{"v3/preflight"}});
    QCOMPARE(steps(desk.world.backend()), (QStringList{"preflight", "generate", "settle", "history"}));
    const auto generate = desk.world.backend().requestsTo("POST", "/v2/ai/generate").first().json();
    QCOMPARE(generate.value("prompt").toString(), QStringLiteral("Fix this:\n\nthe selected words"));
    QCOMPARE(generate.value("model").toString(), QStringLiteral("gemini-2.5-flash"));
    // Popup runs ask for 2048 tokens; clipboard runs ask for 8192.
    QCOMPARE(generate.value("maxTokens").toInteger(), 2048);
    QCOMPARE(desk.results.size(), 1);
    QCOMPARE(desk.results.first(),
             (PopupAnswer{requestId, StandInGeneration::answerFor("Fix this:\n\nthe selected words"), true}));
    QCOMPARE(desk.beeps, 0);
    // The application the user worked in was noted when the key fired.
    QCOMPARE(desk.world.focusReturn()->remembered, 1);
}

// A clipboard run writes its answer to the pasteboard, beeps when done and opens no window.
void ShortcutDispatchTest::clipboardRunReplacesTheClipboard()
{
    Desk desk;
    desk.add("Copy", "⌘+K", "clipboard");
    QVERIFY(desk.registerAll());
    QVERIFY(desk.hotKeys->press(K, cmd));
    QVERIFY(testing::waitUntil([&] { return desk.beeps == 1; }, 10000));
    // The status icon's animation ran for the run and stopped with it.
    QCOMPARE(desk.clipboardRunsStarted, 1);
    QCOMPARE(desk.clipboardRuns, 0);
    QCOMPARE(desk.pasteboard->text(), StandInGeneration::answerFor("Fix this:\n\nthe selected words"));
    // The pasteboard holds the answer in one format only.
    QCOMPARE(desk.pasteboard->contents().formats.size(), 1);
    // Its end beeps, and is no press on nothing.
    QCOMPARE(desk.nothingSelected, 0);
    QVERIFY(desk.windows.isEmpty());
    QVERIFY(desk.results.isEmpty());
    const auto generate = desk.world.backend().requestsTo("POST", "/v2/ai/generate").first().json();
    QCOMPARE(generate.value("maxTokens").toInteger(), 8192);
}

// A generation that fails with 500 must leave the user's clipboard as it was.
void ShortcutDispatchTest::failedClipboardRunLeavesTheClipboard()
{
    Desk desk;
    desk.add("Copy", "⌘+K", "clipboard");
    QVERIFY(desk.registerAll());
    desk.pasteboard->setText("the user's own clipboard");
    desk.world.backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{.status = 500});
    QVERIFY(desk.hotKeys->press(K, cmd));
    // The failure still ends with a beep, but is not reported as an empty selection.
    QVERIFY(testing::waitUntil([&] { return desk.beeps == 1; }, 10000));
    QCOMPARE(desk.clipboardRuns, 0);
    QCOMPARE(desk.pasteboard->text(), QStringLiteral("the user's own clipboard"));
    QCOMPARE(desk.nothingSelected, 0);
}

// A null selection (the copy writes nothing) and a whitespace-only one are both treated as nothing
// selected.
void ShortcutDispatchTest::nothingSelectedSendsNothing()
{
    Desk desk;
    desk.add("Fix", "⌘+K");
    QVERIFY(desk.registerAll());
    for (const QString &selection : {QString(), QStringLiteral(" \n\t ")}) {
        desk.selection = selection;
        const int beeps = desk.beeps;
        QVERIFY(desk.hotKeys->press(K, cmd));
        QVERIFY(testing::waitUntil([&] { return desk.beeps == beeps + 1; }));
        // Told as what it is, once a press.
        QCOMPARE(desk.nothingSelected, beeps + 1);
    }
    // No run step reached the backend for either press.
    QVERIFY(steps(desk.world.backend()).isEmpty());
    QVERIFY(desk.windows.isEmpty());
}

// The dispatcher must check the signed-in state itself, even if a press reaches it directly.
void ShortcutDispatchTest::signedOutPressSendsNothing()
{
    Desk desk;
    desk.add("Fix", "⌘+K");
    QVERIFY(desk.registerAll());
    // Signed out by the state, while the session manager still holds its user.
    QVERIFY(desk.world.account().auth()->currentUser());
    testing::AuthStateWriter::signedOut(desk.world);
    Shortcut shortcut = desk.world.content().shortcuts()->shortcuts().first();
    // Calls executeShortcut directly, bypassing the grab that sign-out would have released.
    testing::await(desk.dispatcher->executeShortcut(shortcut));
    QVERIFY(!desk.world.account().authContext()->isAuthenticated());
    // No copy keystroke was posted, so the selection was never read.
    QCOMPARE(desk.poster->count(), 0);
    QVERIFY(desk.windows.isEmpty());
    QVERIFY(steps(desk.world.backend()).isEmpty());
}

// A 426 from preflight or generate means an update is required; an insufficient-credits refusal
// whose text contains "4260" must not be read that way.
void ShortcutDispatchTest::updateRequiredComesFromTheTypedError_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("updateRequired");
    QTest::newRow("generation refused for the version") << "/v2/ai/generate" << 426 << true;
    QTest::newRow("preflight refused for the version") << "/v3/preflight" << 426 << true;
    // The balance 4260 puts "426" inside the error text, so the update check cannot rest on
    // spotting the number.
    QTest::newRow("a balance of 4260 credits") << "" << 0 << false;
}

void ShortcutDispatchTest::updateRequiredComesFromTheTypedError()
{
    QFETCH(QString, route);
    QFETCH(int, status);
    QFETCH(bool, updateRequired);
    Desk desk;
    desk.add("Fix", "⌘+K");
    QVERIFY(desk.registerAll());
    if (!route.isEmpty()) {
        desk.world.backend().overrideRoute("POST", route, RouteOverride{.status = status});
    } else {
        auto &billing = desk.world.backend().module<StandInBilling>();
        // A monthly balance of 4260 with a forced INSUFFICIENT_CREDITS verdict makes the run fail
        // on credits rather than on status.
        billing.wallet(desk.userId) = StandInBilling::Wallet{.monthly = 4260, .permanent = 0};
        billing.forcedVerdict = "INSUFFICIENT_CREDITS";
    }
    QVERIFY(desk.hotKeys->press(K, cmd));
    QVERIFY(testing::waitUntil([&] { return !desk.results.isEmpty(); }, 10000));
    const PopupAnswer result = desk.results.first();
    QCOMPARE(result.success, false);
    const QString text = result.text;
    // The popup's failure text decides the update check against the download page endpoint.
    QCOMPARE(RunOutcomeText::isUpdateRequired(text, desk.world.env().endpoints.downloadPage), updateRequired);
    if (!updateRequired)
        QVERIFY2(text.startsWith("Insufficient credits: ") && text.contains("4260"), qPrintable(text));
}

QTEST_MAIN(ShortcutDispatchTest)
#include "tst_shortcut_dispatch.moc"
