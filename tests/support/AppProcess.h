#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace vantrel::testing {

class StandInBackend;

// Leaves a signed-in session for that user in the desktop's keychain, as a previous run of the
// application would (the account is made in the stand-in when it has none). Gives the user's
// id; empty when the desktop has no Secret Service to hold it.
QString storeSessionInKeychain(StandInBackend &backend, const QString &email);

// Runs xdotool with these arguments; whether it succeeded.
bool xdotool(const QStringList &arguments);
// The visible window whose whole title is that text, as xdotool finds it (its decimal id;
// empty when there is none).
QString visibleWindowTitled(const QString &title);

// The application as a whole process, pointed at a stand-in backend (the test build of the
// application reads the backend's address from the environment). Keeps its console lines.
class AppProcess : public QObject
{
    Q_OBJECT
public:
    explicit AppProcess(const QUrl &backendBaseUrl, QObject *parent = nullptr);
    ~AppProcess() override;

    // The test build of the application, next to the test programs.
    static QString program();

    bool start();
    // Waits for a console line that contains the fragment (true) or the deadline (false).
    bool waitForLine(const QString &fragment, int timeoutMs = 10000);
    bool waitForExit(int timeoutMs = 10000);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // The application registers its hot keys again while its start-up settles (the session,
    // the shortcut list): a press while a key is grabbed anew would be lost. Waits until a
    // while passed without a registration.
    bool waitForSettledHotKeys();
    void terminate();

    // What the program wrote to its error stream so far (sanitizer reports end up there).
    QByteArray errorOutput() { return m_process.readAllStandardError(); }
    QStringList lines() const { return m_lines; }
    bool hasLine(const QString &fragment) const;
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QProcessEnvironment environment() const { return m_environment; }
    // Before start(): the environment the program starts with.
    void setEnvironment(const QProcessEnvironment &environment)
    {
        m_environment = environment;
        m_process.setProcessEnvironment(environment);
    }

private:
    void readLines();

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
};

} // namespace vantrel::testing
