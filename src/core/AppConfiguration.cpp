/*
 * Supplies the build-time backend URL, version and build number. The last two fall back to
 * defaults when the build gives empty text.
 */
#include "core/AppConfiguration.h"

#include "core/Environment.h"

namespace vantrel {

namespace {
QString orDefault(const char *value, const char *fallback)
{
    const QString text = QString::fromUtf8(value);
    // For example, an empty VANTREL_VERSION gives "1.0.0".
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}
}

QString AppConfiguration::baseURL()
{
    // The URL is returned as built, with no fallback.
    return QStringLiteral(VANTREL_BACKEND_URL);
}

QString AppConfiguration::version()
{
    static const QString value = orDefault(VANTREL_VERSION, "1.0.0");
    return value;
}

QString AppConfiguration::buildNumber()
{
    static const QString value = orDefault(VANTREL_BUILD_NUMBER, "1");
    return value;
}

} // namespace vantrel
