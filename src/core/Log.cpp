/*
 * Defines the application's logging categories behind accessor functions, plus one process-wide
 * debug switch that decides whether priv() shows a value or the placeholder "<private>".
 */
#include "core/Log.h"

#include <atomic>

namespace vantrel::Log {

Q_LOGGING_CATEGORY(appCategory, "com.vantrel.app.app")
Q_LOGGING_CATEGORY(uiCategory, "com.vantrel.app.ui")
Q_LOGGING_CATEGORY(authCategory, "com.vantrel.app.auth")
Q_LOGGING_CATEGORY(storageCategory, "com.vantrel.app.storage")
Q_LOGGING_CATEGORY(networkCategory, "com.vantrel.app.network")
Q_LOGGING_CATEGORY(geminiCategory, "com.vantrel.app.gemini")
Q_LOGGING_CATEGORY(platformCategory, "com.vantrel.app.platform")

namespace {
// Atomic, so the switch can be set and read from any thread without a lock.
std::atomic_bool debugEnabled{false};
}

const QLoggingCategory &app() { return appCategory(); }
const QLoggingCategory &ui() { return uiCategory(); }
const QLoggingCategory &auth() { return authCategory(); }
const QLoggingCategory &storage() { return storageCategory(); }
const QLoggingCategory &network() { return networkCategory(); }
const QLoggingCategory &gemini() { return geminiCategory(); }
const QLoggingCategory &platform() { return platformCategory(); }

QString priv(const QString &value)
{
    return debugEnabled ? value : QStringLiteral("<private>");
}

QString priv(qint64 value)
{
    return debugEnabled ? QString::number(value) : QStringLiteral("<private>");
}

QString privQuery(const QString &path)
{
    // Only the part after the first '?' is hidden: "/search?q=x" becomes "/search?<private>" while
    // debug logging is off.
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return path;
    return path.left(mark + 1) + priv(path.mid(mark + 1));
}

void setDebugLogging(bool enabled) { debugEnabled = enabled; }
bool debugLogging() { return debugEnabled; }

} // namespace vantrel::Log
