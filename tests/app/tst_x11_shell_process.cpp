#include "AppProcess.h"
#include "ClipboardManager.h"
#include "FrontApplication.h"
#include "StandInBackend.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kEmail = QStringLiteral("process@example.com");
// Super is what the stored command modifier means on this desktop.
constexpr unsigned int superBit = 1u << 6; // Mod4

// The application's main window when it is visible (empty: not there or not visible).
QString visibleMainWindow()
{
    return visibleWindowTitled(QStringLiteral("Vantrel"));
}

// Types a key into the main window the way the user would: focus it, then press.
bool pressInMainWindow(const QString &window, const QString &key)
{
    return xdotool({"windowfocus", "--sync", window}) && xdotool({"key", "--clearmodifiers", key});
}

// What the desktop and the application showed when a step about the main window failed: a
// failure seen once under load is found from this, not from a rerun.
QByteArray desktopState(const AppProcess &app)
{
    QProcess focus;
    focus.start(QStringLiteral("xdotool"), {"getwindowfocus"});
    focus.waitForFinished(5000);
    const QString windows = visibleMainWindow().replace(QLatin1Char('\n'), QLatin1Char(' '));
    return (QStringLiteral("windows titled Vantrel: [") + windows + QStringLiteral("], X focus: ")
            + QString::fromUtf8(focus.readAllStandardOutput()).trimmed() + QStringLiteral("\nthe application's lines:\n")
            + app.lines().join(QLatin1Char('\n')))
        .toUtf8();
}

// It ended by itself with exit code 0; otherwise its last words go to the test's log (a
// sanitizer report, say, ends the error stream).
bool exitedCleanly(AppProcess &app)
{
    if (!app.waitForExit())
        return false;
    if (app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0)
        return true;
    qWarning().noquote() << "exit code" << app.exitCode() << app.errorOutput().right(8000);
    return false;
}

QStringList requestLog(const StandInBackend &backend)
{
    QStringList out;
    for (const auto &r : backend.requests())
        out << QString::fromUtf8(r.method + ' ' + r.path);
    return out;
}

} // namespace

class ShellProcessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void startsRestoresAndAnswersASecondLaunch();
    void launchesAtOnceMakeOneApplication();
    void quitsFromTheMenu();
    void quitsOnSigterm();
    void clipboardOutlivesQuitting_data();
    void clipboardOutlivesQuitting();

private:
    void storeSession(QString *storedUserId = nullptr);
    StandInBackend m_backend;
};

void ShellProcessTest::initTestCase()
{
    QVERIFY(m_backend.start());
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (scripts/with-test-session)");
}

// The session a previous run left in the desktop's keychain.
void ShellProcessTest::storeSession(QString *storedUserId)
{
    const QString userId = storeSessionInKeychain(m_backend, kEmail);
    if (userId.isEmpty())
        QSKIP("needs a Secret Service (scripts/with-test-session)");
    if (storedUserId)
        *storedUserId = userId;
}

void ShellProcessTest::startsRestoresAndAnswersASecondLaunch()
{
    storeSession();
    m_backend.clearRequests();
    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());

    // The stored session is restored and the main window shows its content.
    QVERIFY2(app.waitForLine("RootView: Showing the main window content", 15000), qPrintable(app.lines().join('\n')));
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }));

    // The start-up chain, as the backend saw it: version check, session check, then both
    // clean-ups reading the first page of the prompt history.
    QVERIFY(waitUntil([&] { return requestLog(m_backend).count("GET /vantrel-api/v2/prompt-history") == 2; }, 15000));
    const QStringList log = requestLog(m_backend);
    QVERIFY(log.contains("GET /vantrel-api/v1/version/check"));
    QVERIFY(log.indexOf("GET /vantrel-api/v2/auth/validate") >= 0);
    QVERIFY(log.indexOf("GET /vantrel-api/v2/auth/validate") < log.indexOf("GET /vantrel-api/v2/prompt-history"));

    // Closed, the window goes; the application stays.
    QVERIFY(pressInMainWindow(window, "ctrl+w"));
    const bool closed = waitUntil([] { return visibleMainWindow().isEmpty(); });
    QVERIFY2(closed, closed ? "" : desktopState(app).constData());

    // A second launch shows the running application's window and leaves.
    QProcess second;
    second.setProcessEnvironment(app.environment());
    second.start(AppProcess::program(), {});
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(app.waitForLine("SingleInstance: Activation requested by another launch"));
    QVERIFY(waitUntil([] { return !visibleMainWindow().isEmpty(); }));

    app.terminate();
    QVERIFY(exitedCleanly(app));
}

// Two launches at the same moment make one application: whichever is first runs; the other
// asks it to show itself (even before it has taken its name on the bus) and leaves.
void ShellProcessTest::launchesAtOnceMakeOneApplication()
{
    AppProcess first(m_backend.baseUrl());
    AppProcess second(m_backend.baseUrl());
    QVERIFY(first.start());
    QVERIFY(second.start());
    const QString stepsAside = QStringLiteral("Vantrel is already running: showing its window");
    QVERIFY(waitUntil([&] { return first.hasLine(stepsAside) || second.hasLine(stepsAside); }, 15000));
    const bool firstLeft = first.hasLine(stepsAside);
    AppProcess &left = firstLeft ? first : second;
    AppProcess &running = firstLeft ? second : first;
    QVERIFY(exitedCleanly(left));
    QVERIFY(running.waitForLine("SingleInstance: Activation requested by another launch"));
    QVERIFY(!running.hasLine(stepsAside));
    QString windows;
    QVERIFY(waitUntil([&] { return !(windows = visibleMainWindow()).isEmpty(); }));
    const bool one = windows.split(QLatin1Char('\n')).size() == 1;
    QVERIFY2(one, one ? "" : desktopState(running).constData());
    running.terminate();
    QVERIFY(exitedCleanly(running));
}

void ShellProcessTest::quitsFromTheMenu()
{
    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QString window;
    // A start takes an instrumented build on a loaded machine some seconds.
    QVERIFY(waitUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }, 15000));
    // The menus come with the window's content, right after the window is shown.
    QVERIFY(app.waitForLine("AppDelegate: Setting up window management"));
    QVERIFY(pressInMainWindow(window, "ctrl+q"));
    const bool quit = exitedCleanly(app);
    QVERIFY2(quit, quit ? "" : desktopState(app).constData());
    QVERIFY(app.hasLine("AppDelegate: Application will terminate"));
}

void ShellProcessTest::quitsOnSigterm()
{
    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QVERIFY(waitUntil([] { return !visibleMainWindow().isEmpty(); }, 15000));
    app.terminate();
    QVERIFY(exitedCleanly(app));
    QVERIFY(app.hasLine("AppDelegate: Application will terminate"));
}

void ShellProcessTest::clipboardOutlivesQuitting_data()
{
    QTest::addColumn<QString>("quit");
    QTest::newRow("menu") << "menu";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

void ShellProcessTest::clipboardOutlivesQuitting()
{
    QFETCH(QString, quit);
    desktop::ClipboardManager manager;
    QVERIFY(manager.running());
    QString userId;
    storeSession(&userId);
    if (QTest::currentTestFailed() || userId.isEmpty())
        return;
    auto &shortcuts = m_backend.module<StandInShortcuts>();
    shortcuts.clear(userId);
    shortcuts.add(userId, QStringLiteral("Fix grammar"), QStringLiteral("⌘+K"));
    m_backend.clearRequests();
    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }, 15000));
    QVERIFY(app.waitForLine("AppDelegate: Setting up window management", 15000));
    // The shortcut is the application's once no other client could grab it. Where it is not, what
    // the application said tells how far its start came.
    QVERIFY2(waitUntil([] { return !keyboard::grabbable("k", superBit); }, 15000), qPrintable(app.lines().join('\n')));

    // The user's application in front, with selected text and their clipboard.
    FrontApplication front(QStringLiteral("their going tomorow"));
    QVERIFY(front.waitReady());
    QVERIFY(front.ownClipboard());
    const unsigned long frontOwner = desktop::selectionOwner("CLIPBOARD");
    keyboard::chord({"Super_L"}, "k");
    // Once the selection went out, the user's clipboard is back, held by the application.
    QVERIFY(waitUntil([&] { return requestLog(m_backend).contains("POST /vantrel-api/v2/ai/generate"); }, 15000));
    QVERIFY(desktop::selectionOwner("CLIPBOARD") != frontOwner);

    if (quit == "menu")
        QVERIFY(pressInMainWindow(window, "ctrl+q"));
    else
        app.terminate();
    QVERIFY(exitedCleanly(app));
    // The clipboard manager holds it now, every format byte for byte.
    QCOMPARE(manager.requests(), 1);
    const QHash<QString, QByteArray> clipboard = desktop::selectionTargets();
    for (const auto &[format, bytes] : FrontApplication::userClipboard())
        QCOMPARE(clipboard.value(format), bytes);
}

int main(int argc, char **argv)
{
    if (FrontApplication::isRequested(argc, argv))
        return FrontApplication::run(argc, argv);
    QApplication app(argc, argv);
    ShellProcessTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_shell_process.moc"
