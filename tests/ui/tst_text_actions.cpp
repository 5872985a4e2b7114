#include "account/FirebaseAuthManager.h"
#include "account/AccountServices.h"
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/GlobalHotkeys.h"
#include "app/ShortcutDispatcher.h"
#include "platform/fake/FakeFocusReturn.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "shortcuts/ContentServices.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/FocusableTextField.h"
#include "ui/result/NonActivatingWindow.h"
#include "ui/result/ResultWindowPresenter.h"
#include "AccountTesting.h"
#include "StandInGeneration.h"
#include "TextActionRig.h"

#include <QAbstractButton>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr quint32 cmd = 256;
constexpr quint32 K = 40;
constexpr quint32 J = 38;

// The rig on fake desktop layers; the application in front copies `selection`.
struct Desk : TextActionRig {
    QString selection = QStringLiteral("the selected words");

    Desk()
    {
        world().keyPoster()->onCopy = [this] { world().pasteboard()->setText(selection); };
    }
    bool answered(AIResultWindowController *window)
    {
        return waitUntil([window] { return window && !window->content()->firstAnswer().isEmpty(); }, 10000);
    }
};

} // namespace

class TextActionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void popupRunShowsItsAnswerInTheWindow();
    void newerRunReplacesTheWindow();
    void closingTheWindowGivesTheFocusBack();
    void answerBeforeTheWindowOpensIsShown();
    void clipboardRunAnimatesTheStatusIcon();
};

void TextActionsTest::popupRunShowsItsAnswerInTheWindow()
{
    Desk desk;
    desk.add("Fix grammar", "⌘+K");
    QVERIFY(desk.registerAll());
    QVERIFY(desk.world().hotKeys()->press(K, cmd));
    QVERIFY(waitUntil([&] { return desk.window(); }));
    AIResultWindowController *window = desk.window();
    // Open at once, before the answer, and the delegate in its mode.
    QCOMPARE(desk.delegate()->windowMode(), AppDelegate::WindowMode::ResultWindow);
    QCOMPARE(window->window()->windowTitle(), QStringLiteral("Fix grammar"));
    QVERIFY(window->window()->isVisible());
    // (The offscreen platform activates every window it shows, on its own time; that the
    // keyboard stays with the user's application is checked on the X server.)
    QVERIFY(window->window()->testAttribute(Qt::WA_ShowWithoutActivating));

    QVERIFY(desk.answered(window));
    QCOMPARE(window->content()->firstAnswer(), StandInGeneration::answerFor("Fix this:\n\nthe selected words"));
    QCOMPARE(window->content()->requestId(), desk.results().first().requestId);
    QCOMPARE(desk.steps(), (QStringList{"preflight", "generate", "settle", "history"}));
    QVERIFY(window->content()->inputField() && window->content()->inputField()->isEnabled());
}

void TextActionsTest::newerRunReplacesTheWindow()
{
    Desk desk;
    desk.add("Fix grammar", "⌘+K");
    desk.add("Summarize", "⌘+J", "popup", "Summarize:");
    QVERIFY(desk.registerAll());
    // The first run's answer comes late: the second window opens meanwhile.
    desk.world().backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{.times = 1, .held = true});
    QVERIFY(desk.world().hotKeys()->press(K, cmd));
    QVERIFY(waitUntil([&] { return desk.window(); }));
    QPointer<AIResultWindowController> first = desk.window();
    QPointer<NonActivatingWindow> firstWindow = first->window();
    QVERIFY(waitUntil([&] { return desk.world().backend().countOf("POST", "/v2/ai/generate") == 1; }));

    const std::optional<QString> firstRequest = first->content()->requestId();
    QSignalSpy closed(first.data(), &AIResultWindowController::closed);

    QVERIFY(desk.world().hotKeys()->press(J, cmd));
    QVERIFY(waitUntil([&] { return desk.window() && desk.window()->content()->requestId() != firstRequest; }));
    // The one window serves the newer run: closed for the first, opened again for the second.
    AIResultWindowController *second = desk.window();
    QCOMPARE(second, first.data());
    QCOMPARE(second->window(), firstWindow.data());
    QCOMPARE(closed.size(), 1);
    QVERIFY(second->window()->isVisible());
    QCOMPARE(second->window()->windowTitle(), QStringLiteral("Summarize"));
    QCOMPARE(desk.delegate()->windowMode(), AppDelegate::WindowMode::ResultWindow);

    // The first run's answer comes after the second's and reaches no window.
    QVERIFY(waitUntil([&] { return desk.results().size() == 1; }, 10000));
    desk.world().backend().releaseHeldAnswers();
    QVERIFY(waitUntil([&] { return desk.results().size() == 2; }, 10000));
    QCOMPARE(desk.results().last().requestId, *firstRequest);
    QCOMPARE(second->content()->firstAnswer(), StandInGeneration::answerFor("Summarize:\n\nthe selected words"));
    QVERIFY(second->content()->conversationHistory().isEmpty());
}

void TextActionsTest::closingTheWindowGivesTheFocusBack()
{
    Desk desk;
    desk.add("Fix grammar", "⌘+K");
    QVERIFY(desk.registerAll());
    QVERIFY(desk.world().hotKeys()->press(K, cmd));
    QVERIFY(waitUntil([&] { return desk.window(); }));
    QVERIFY(desk.answered(desk.window()));
    QPointer<AIResultWindowController> window = desk.window();
    desk.surface().clearCalls();

    QTest::mouseClick(window->content()->doneButton(), Qt::LeftButton);
    QCOMPARE(desk.delegate()->windowMode(), AppDelegate::WindowMode::Normal);
    QVERIFY(waitUntil([&] { return desk.surface().calls().contains("deactivate"); }));
    QVERIFY(!desk.window());
    // Kept for the next run, closed.
    QVERIFY(window && !window->isOpen());
}

void TextActionsTest::answerBeforeTheWindowOpensIsShown()
{
    // The window opens on the turn after the run asked for it; a run that fails at once (the
    // session went while the published state still says signed in) reports before that.
    Desk desk;
    desk.add("Fix grammar", "⌘+K");
    QVERIFY(desk.registerAll());
    const Shortcut shortcut = desk.services().content().shortcuts()->shortcuts().first();
    testing::await(desk.world().account().auth()->signOut());
    AuthStateWriter::signedIn(desk.world(), kTestEmail);
    desk.hotkeys()->dispatcher()->trigger(shortcut);
    QVERIFY(waitUntil([&] { return desk.window() && !desk.window()->content()->firstAnswer().isEmpty(); }));
    QCOMPARE(desk.results().size(), 1);
    QVERIFY(desk.window()->content()->firstRunFailed());
    QCOMPARE(desk.window()->content()->firstAnswer(),
             QStringLiteral("Authentication required: Please sign in to use AI features"));
    QVERIFY(desk.steps().isEmpty());
}

void TextActionsTest::clipboardRunAnimatesTheStatusIcon()
{
    Desk desk;
    desk.add("Copy fixed", "⌘+K", "clipboard");
    QVERIFY(desk.registerAll());
    // Long enough to see the animation run.
    desk.world().backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{.delayMs = 200});
    QVERIFY(desk.world().hotKeys()->press(K, cmd));
    QVERIFY(waitUntil([&] { return desk.delegate()->isProcessing(); }));
    QVERIFY(waitUntil([&] { return !desk.delegate()->isProcessing() && desk.steps().contains("history"); }, 10000));
    QCOMPARE(desk.world().pasteboard()->text(), StandInGeneration::answerFor("Fix this:\n\nthe selected words"));
    QVERIFY(!desk.window());
}

QTEST_MAIN(TextActionsTest)
#include "tst_text_actions.moc"
