#include "AppProcess.h"
#include "StandInBackend.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kEmail = QStringLiteral("process@example.com");

// What xdotool says about the application's main window (empty: not there or not visible).
QString visibleMainWindow()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Vantrel$"});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

// Types a key into the main window the way the user would: focus it, then press.
bool pressInMainWindow(const QString &window, const QString &key)
{
    return xdotool({"windowfocus", "--sync", window}) && xdotool({"key", "--clearmodifiers", key});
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
    void quitsFromTheMenu();
    void quitsOnSigterm();

private:
    void storeSession();
    StandInBackend m_backend;
};

void ShellProcessTest::initTestCase()
{
    QVERIFY(m_backend.start());
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (scripts/with-test-session)");
}

// The session a previous run left in the desktop's keychain.
void ShellProcessTest::storeSession()
{
    if (AppProcess::storeSession(m_backend, kEmail).isEmpty())
        QSKIP("needs a Secret Service (scripts/with-test-session)");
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
    QVERIFY(waitUntil([] { return visibleMainWindow().isEmpty(); }));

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
    QVERIFY(app.waitForExit());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    if (app.exitCode() != 0) // a sanitizer report, say, ends the error stream
        qWarning().noquote() << app.errorOutput().right(8000);
    QCOMPARE(app.exitCode(), 0);
}

void ShellProcessTest::quitsFromTheMenu()
{
    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QString window;
    QVERIFY(waitUntil([&] { return !(window = visibleMainWindow()).isEmpty(); }));
    // The menus come with the window's content, right after the window is shown.
    QVERIFY(app.waitForLine("AppDelegate: Setting up window management"));
    QVERIFY(pressInMainWindow(window, "ctrl+q"));
    QVERIFY(app.waitForExit());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    if (app.exitCode() != 0) // a sanitizer report, say, ends the error stream
        qWarning().noquote() << app.errorOutput().right(8000);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(app.hasLine("AppDelegate: Application will terminate"));
}

void ShellProcessTest::quitsOnSigterm()
{
    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QVERIFY(waitUntil([] { return !visibleMainWindow().isEmpty(); }));
    app.terminate();
    QVERIFY(app.waitForExit());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    if (app.exitCode() != 0) // a sanitizer report, say, ends the error stream
        qWarning().noquote() << app.errorOutput().right(8000);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(app.hasLine("AppDelegate: Application will terminate"));
}

QTEST_GUILESS_MAIN(ShellProcessTest)
#include "tst_x11_shell_process.moc"
