#include "AppProcess.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>

namespace vantrel::testing {

AppProcess::AppProcess(const QUrl &backendBaseUrl, QObject *parent)
    : QObject(parent)
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    m_environment.insert(QStringLiteral("VANTREL_STANDIN_BACKEND"), backendBaseUrl.toString());
    // Settings of its own; the keychain and the desktop session are the test session's.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(m_environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &AppProcess::readLines);
}

AppProcess::~AppProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString AppProcess::program()
{
    return QStringLiteral(VANTREL_STANDIN_APP);
}

bool AppProcess::start()
{
    m_process.start(program(), {});
    return m_process.waitForStarted(10000);
}

void AppProcess::readLines()
{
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
    return waitUntil([&] { return hasLine(fragment) || m_process.state() == QProcess::NotRunning; }, timeoutMs) && hasLine(fragment);
}

bool AppProcess::waitForExit(int timeoutMs)
{
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

void AppProcess::terminate()
{
    m_process.terminate();
}

} // namespace vantrel::testing
