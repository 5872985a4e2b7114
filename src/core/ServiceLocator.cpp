/*
 * Registers the core services and implements the logging service; because log() ignores all three
 * arguments, logError() does nothing beyond building the combined text and handing it to log().
 */
#include "core/ServiceLocator.h"

#include "core/AppConfiguration.h"
#include "core/Error.h"

namespace vantrel {


void ServiceLocator::registerCoreServices(std::shared_ptr<LoggingService> logging)
{
    // The entry is keyed "AppConfiguration". QHash::insert replaces an existing entry, so a second
    // call swaps in a fresh configuration instead of adding another.
    registerInstance(std::make_shared<AppConfiguration>());
    registerInstance(std::move(logging));
}

void LoggingService::log(const QString &, LogLevel, const QString &)
{
}

void LoggingService::logError(const QString &message, const Error *error, const QString &category)
{
    log(composeErrorText(message, error), LogLevel::Error, category);
}

QString LoggingService::composeErrorText(const QString &message, const Error *error)
{
    // For example, "Save failed" with an error described as "Disk full" gives "Save failed - Disk
    // full". A null error returns the message unchanged.
    return error ? message + QStringLiteral(" - ") + error->errorDescription() : message;
}

} // namespace vantrel
