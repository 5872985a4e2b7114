#include "core/ServiceLocator.h"

#include "core/AppConfiguration.h"
#include "core/Error.h"

namespace vantrel {


void ServiceLocator::registerCoreServices(std::shared_ptr<LoggingService> logging)
{
    registerInstance(std::make_shared<AppConfiguration>());
    registerInstance(std::move(logging));
}

namespace LogLevels {

QString rawValue(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return QStringLiteral("debug");
    case LogLevel::Info: return QStringLiteral("info");
    case LogLevel::Warning: return QStringLiteral("warning");
    case LogLevel::Error: break;
    }
    return QStringLiteral("error");
}

std::optional<LogLevel> fromRaw(const QString &raw)
{
    for (LogLevel level : allCases)
        if (rawValue(level) == raw)
            return level;
    return std::nullopt;
}

} // namespace LogLevels

void LoggingService::log(const QString &, LogLevel, const QString &)
{
}

void LoggingService::logError(const QString &message, const Error *error, const QString &category)
{
    log(composeErrorText(message, error), LogLevel::Error, category);
}

QString LoggingService::composeErrorText(const QString &message, const Error *error)
{
    return error ? message + QStringLiteral(" - ") + error->errorDescription() : message;
}

} // namespace vantrel
