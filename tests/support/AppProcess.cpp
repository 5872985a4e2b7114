/*
 * Starts the application's test build as a child process whose environment carries the backend
 * address, a config folder in a temporary directory and the X11 platform, and collects each
 * complete line of its standard output. Lines are only added when the Qt event loop delivers
 * readyReadStandardOutput, so the waiting methods see new output only while events are processed.
 * Free helpers beside the class put a session record into the desktop keychain through libsecret
 * and drive or query X windows with the xdotool command.
 */
#include "AppProcess.h"

#include "StandInAccounts.h"
#include "StandInBackend.h"
#include "TestEnvironment.h"

#include "account/FirebaseUser.h"
#include "account/KeychainManager.h"
#include "platform/LibsecretSecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>

namespace vantrel::testing {

QString storeSessionInKeychain(StandInBackend &backend, const QString &email)
{
    auto &accounts = backend.module<StandInAccounts>();
    const QString userId = accounts.hasAccount(email) ? accounts.account(email)->userId
                                                      : accounts.createAccount(email, QStringLiteral("Correct1Horse"));
    // The record holds a token the backend issued for this user, so the application finds a
    // session that the backend accepts.
    const FirebaseUser user{userId, email, std::nullopt, true, backend.issueToken(userId), QStringLiteral("refresh")};
    platform::LibsecretSecretStore keychain;
    const auto stored = await(keychain.write(KeychainManager::service, KeychainManager::sessionKey,
                                             QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
    return stored.status == platform::SecretStore::Status::Success ? userId : QString();
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // Both a run longer than 5 s and a nonzero exit count as failure.
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

QString visibleWindowTitled(const QString &title)
{
    QProcess process;
    // The title is escaped and anchored with ^ and $, so only a whole, exact title matches and
    // characters such as parentheses are taken literally.
    process.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name",
                                              QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    process.waitForFinished(5000);
    // When nothing matches or xdotool times out, the output is empty.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

AppProcess::AppProcess(const QUrl &backendBaseUrl, QObject *parent)
    : QObject(parent)
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    m_environment.insert(QStringLiteral("VANTREL_STANDIN_BACKEND"), backendBaseUrl.toString());
    // Settings of its own; the keychain and the desktop session are the test session's.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    // The X11 platform is forced so that xdotool and the X server can see and address the
    // application's windows.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(m_environment);
    // Standard error stays separate for errorOutput(), so only standard output feeds the line
    // list.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &AppProcess::readLines);
}

AppProcess::~AppProcess()
{
    // The process is killed rather than terminated, so teardown does not wait on the application's
    // own shutdown; the wait is bounded at 5 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// For example, a test in build/tests gives build/ followed by VANTREL_STANDIN_APP, with cleanPath
// folding away the "..".
QString AppProcess::program()
{
    // The programs that start it (tests, benchmarks) each sit in a folder of the build folder.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QStringLiteral(VANTREL_STANDIN_APP));
}

bool AppProcess::start()
{
    m_process.start(program(), {});
    // True once the process has started (within 10 s), not once it is ready; readiness needs a
    // separate waitForLine.
    return m_process.waitForStarted(10000);
}

void AppProcess::readLines()
{
    // Output can stop mid-line, so the unfinished tail waits in m_partial for its newline; for
    // example, "ab\ncd" adds "ab" and keeps "cd".
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

bool AppProcess::hasLine(const QString &fragment) const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString &line) { return line.contains(fragment); });
}

bool AppProcess::waitForLine(const QString &fragment, int timeoutMs)
{
    // The wait also ends when the process exits, and the final hasLine tells a found line apart
    // from an early exit or the timeout.
    return waitUntil([&] { return hasLine(fragment) || m_process.state() == QProcess::NotRunning; }, timeoutMs) && hasLine(fragment);
}

bool AppProcess::waitForExit(int timeoutMs)
{
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

bool AppProcess::waitForSettledHotKeys()
{
    // Counts every registration line so far; it is growth in this count, not presence, that resets
    // the quiet timer.
    const auto registrations = [&] { return m_lines.filter(QStringLiteral("[HotkeyManager] Successfully registered hotkey")).size(); };
    qsizetype seen = registrations();
    QElapsedTimer quiet;
    quiet.start();
    return waitUntil([&] {
        if (registrations() != seen) {
            seen = registrations();
            quiet.restart();
        }
        // Succeeds only after at least one registration and 1.5 s without another; registrations
        // at 0 s and 0.8 s succeed near 2.3 s. Gives up after 30 s.
        return seen > 0 && quiet.elapsed() > 1500;
    }, 30000);
}

void AppProcess::terminate()
{
    // On Unix this sends SIGTERM and returns at once; waitForExit observes the end.
    m_process.terminate();
}

} // namespace vantrel::testing
