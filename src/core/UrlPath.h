#pragma once

#include <QString>
#include <QUrl>

namespace vantrel {

// One dynamic path segment, percent-encoded whole: "/", "?" and "#" in an id can never change
// which endpoint a request reaches. "." and ".." cannot be encoded away (QUrl decodes them),
// so HttpTransport refuses any URL with such a segment, and callers refuse empty ids.
inline QString pathSegment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Whether an id can stand as a path segment of its own.
inline bool isUsablePathSegment(const QString &value)
{
    return !value.isEmpty() && value != QLatin1String(".") && value != QLatin1String("..");
}

} // namespace vantrel
