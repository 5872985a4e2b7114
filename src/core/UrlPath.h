#pragma once

#include <QString>
#include <QUrl>

namespace vantrel {

// One dynamic path segment, percent-encoded whole: "/", "?", "#", "." and ".." in an id can
// never change which endpoint a request reaches.
inline QString pathSegment(const QString &value)
{
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        return value == QLatin1String(".") ? QStringLiteral("%2E") : QStringLiteral("%2E%2E");
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace vantrel
