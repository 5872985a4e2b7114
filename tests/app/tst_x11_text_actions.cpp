#include "account/FirebaseAuthManager.h"
#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "app/AppDelegate.h"
#include "app/GlobalHotkeys.h"
#include "app/ShortcutDispatcher.h"
#include "platform/QtAccessibilitySwitch.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/FocusableTextField.h"
#include "ui/result/NonActivatingWindow.h"
#include "ui/result/ResultWindowPresenter.h"
#include "FrontApplication.h"
#include "StandInGeneration.h"
#include "TextActionRig.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kSelection = QStringLiteral("their going to the meeting tomorow");
const QString kPrompt = QStringLiteral("Fix this:\n\n") + kSelection;
// Super is what the stored command modifier means on this desktop.
constexpr unsigned int superBit = 1u << 6;   // Mod4

// The whole road on the X server: the application in front holds selected text and its own
// clipboard, the user presses the shortcut through XTest.
struct Road : TextActionRig {
    FrontApplication front{kSelection};

    Road()
        : TextActionRig(Desktop::X11)
    {
    }
    bool ready() { return front.waitReady() && front.ownClipboard(); }
    bool clipboardIntact()
    {
        const auto now = front.clipboard();
        for (const auto &[format, bytes] : FrontApplication::userClipboard())
            if (now.value(format) != bytes)
                return false;
        return true;
    }
    AIResultWindowController *answeredWindow()
    {
        if (!waitUntil([&] { return window() && !window()->content()->firstAnswer().isEmpty(); }, 15000))
            return nullptr;
        return window();
    }
};

} // namespace

class X11TextActionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void popupRunEndToEnd();
    void altTabReachesTheAnswerWindow();
    void clipboardRunPutsTheAnswerOnTheClipboard();
    void nothingSelectedSendsNothing();
    void signingOutGivesTheKeysBack();
};

void X11TextActionsTest::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void X11TextActionsTest::popupRunEndToEnd()
{
    Road road;
    QVERIFY(road.ready());
    road.add("Fix grammar", "⌘+K");
    QVERIFY(road.registerAll());
    QSignalSpy opened(road.presenter(), &ResultWindowPresenter::resultWindowOpened);

    keyboard::chord({"Super_L"}, "k");
    AIResultWindowController *window = road.answeredWindow();
    QVERIFY(window);
    QCOMPARE(road.steps(), (QStringList{"preflight", "generate", "settle", "history"}));
    QCOMPARE(road.world().backend().requestsTo("POST", "/v2/ai/generate").first().json().value("prompt").toString(), kPrompt);
    const QString answer = StandInGeneration::answerFor(kPrompt);
    QCOMPARE(window->content()->firstAnswer(), answer);
    QVERIFY(window->window()->isVisible());
    // It is on every desktop, above the others, and listed like any window: window switchers
    // (Alt+Tab) pass over one that skips the taskbar or the pager.
    const QStringList states = desktop::windowStates(window->window()->winId());
    for (const char *state : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE"})
        QVERIFY2(states.contains(QLatin1String(state)), qPrintable(states.join(' ')));
    for (const char *state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        QVERIFY2(!states.contains(QLatin1String(state)), qPrintable(states.join(' ')));
    QCOMPARE(desktop::windowDesktop(window->window()->winId()), 0xFFFFFFFFl);
    // One press, one run, one window.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(road.world().backend().countOf("POST", "/v2/ai/generate"), 1);
    // The user's application kept the keyboard and its clipboard.
    QCOMPARE(keyboard::focusedWindow(), road.front.windowId());
    QVERIFY(road.clipboardIntact());

    // The user switches to the window (as the window manager does on Alt+Tab) and goes on with
    // the conversation: the keyboard lands in the follow-up field.
    window->window()->makeKeyAndOrderFront();
    QVERIFY(QTest::qWaitForWindowActive(window->window()));
    AIResultWindow *content = window->content();
    QCOMPARE(QApplication::focusWidget(), content->inputField());
    QTest::keyClicks(content->inputField(), "shorter please");
    QTest::keyClick(content->inputField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return content->conversationHistory().size() == 2; }, 15000));
    QCOMPARE(road.world().backend().requestsTo("POST", "/v2/ai/generate").last().json().value("prompt").toString(),
             "AI: " + answer + "\n\nUser: shorter please\n\nAI:");

    // Done: the keyboard goes back to the application the user worked in.
    QTest::mouseClick(content->doneButton(), Qt::LeftButton);
    QCOMPARE(road.delegate()->windowMode(), AppDelegate::WindowMode::Normal);
    QVERIFY(waitUntil([&] { return keyboard::focusedWindow() == road.front.windowId(); }));
}

void X11TextActionsTest::altTabReachesTheAnswerWindow()
{
    // A desktop's own window switching (openbox's Alt+Tab), for a user without a pointer: the
    // answer window opened without the keyboard, the window switcher brings it.
    desktop::WindowManager windowManager;
    QVERIFY2(windowManager.running(), "openbox did not start");
    Road road;
    QVERIFY(road.ready());
    QVERIFY(waitUntil([&] { return keyboard::focusedWindow() == road.front.windowId(); }));
    road.add("Fix grammar", "⌘+K");
    QVERIFY(road.registerAll());
    keyboard::chord({"Super_L"}, "k");
    AIResultWindowController *window = road.answeredWindow();
    QVERIFY(window);
    QVERIFY(waitUntil([&] { return window->window()->isVisible(); }));
    QCOMPARE(keyboard::focusedWindow(), road.front.windowId());
    // The switcher cycles the windows the window manager has taken on; on a busy machine it may
    // not have taken this one on yet when Qt already calls it visible.
    QVERIFY(waitUntil([&] { return desktop::windowDesktop(window->window()->winId()) != -1; }));

    // As a hand does it: the switcher takes the keyboard on Tab and switches on Alt's release.
    keyboard::press("Alt_L");
    QTest::qWait(50);
    keyboard::press("Tab");
    keyboard::release("Tab");
    QTest::qWait(150);
    keyboard::release("Alt_L");
    QVERIFY2(waitUntil([&] { return window->window()->isActiveWindow(); }, 5000), "Alt+Tab passed the answer window");
    // Straight into the follow-up field: the next keys continue the conversation.
    QCOMPARE(QApplication::focusWidget(), window->content()->inputField());
}

void X11TextActionsTest::clipboardRunPutsTheAnswerOnTheClipboard()
{
    Road road;
    QVERIFY(road.ready());
    road.add("Fix into clipboard", "⌘+J", "clipboard");
    QVERIFY(road.registerAll());
    QSignalSpy beeps(road.hotkeys()->dispatcher(), &ShortcutDispatcher::beepRequested);
    keyboard::chord({"Super_L"}, "j");
    QVERIFY(waitUntil([&] { return !beeps.isEmpty(); }, 15000));
    const QString answer = StandInGeneration::answerFor(kPrompt);
    QVERIFY(waitUntil([&] { return road.front.clipboard().value("text/plain") == answer.toUtf8(); }));
    QCOMPARE(road.world().backend().countOf("POST", "/v2/ai/generate"), 1);
    QVERIFY(!road.window());
}

void X11TextActionsTest::nothingSelectedSendsNothing()
{
    Road road;
    QVERIFY(road.ready());
    QVERIFY(road.front.select(QString()));
    road.add("Fix grammar", "⌘+K");
    QVERIFY(road.registerAll());
    QSignalSpy beeps(road.hotkeys()->dispatcher(), &ShortcutDispatcher::beepRequested);
    keyboard::chord({"Super_L"}, "k");
    QVERIFY(waitUntil([&] { return !beeps.isEmpty(); }, 15000));
    QVERIFY(road.steps().isEmpty());
    QVERIFY(!road.window());
    QVERIFY(road.clipboardIntact());
}

void X11TextActionsTest::signingOutGivesTheKeysBack()
{
    Road road;
    QVERIFY(road.ready());
    road.add("Fix grammar", "⌘+K");
    QVERIFY(road.registerAll());
    QVERIFY(!keyboard::grabbable("k", superBit));
    testing::await(road.services().account().auth()->signOut());
    // At once: a press now reaches the application in front, and no run starts.
    QVERIFY(keyboard::grabbable("k", superBit));
    QSignalSpy beeps(road.hotkeys()->dispatcher(), &ShortcutDispatcher::beepRequested);
    keyboard::chord({"Super_L"}, "k");
    QVERIFY(road.registerAll());
    QVERIFY(keyboard::grabbable("k", superBit));
    QVERIFY(road.steps().isEmpty());
    QVERIFY(!road.window());
}

int main(int argc, char **argv)
{
    if (FrontApplication::isRequested(argc, argv))
        return FrontApplication::run(argc, argv);
    // As the application starts (its composition runs here).
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    X11TextActionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_text_actions.moc"
