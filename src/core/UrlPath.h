#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace vantrel {

// One dynamic path segment, percent-encoded whole: "/", "?" and "#" in an id can never change
// which endpoint a request reaches. "." and ".." cannot be encoded away (QUrl decodes them),
// so HttpTransport refuses any URL with such a segment, and callers refuse such ids (and empty
// ones) with isUsablePathSegment() before they build a path.
inline QString pathSegment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Whether an id can stand as a path segment of its own: an empty one would address the whole
// collection, "." and ".." another endpoint.
inline bool isUsablePathSegment(const QString &value)
{
    return !value.isEmpty() && value != QLatin1String(".") && value != QLatin1String("..");
}

// A query whose keys and values are data, whatever they hold: each is percent-encoded whole
// (":" kept, as in times) before QUrlQuery takes it, so "&", "=", "#", "+" and "%" never read
// as query syntax. QUrlQuery alone would keep "+" (read as a space by servers) and "%41".
inline QUrlQuery literalQuery(const QList<QPair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &[key, value] : items)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key, ":")),
                           QString::fromLatin1(QUrl::toPercentEncoding(value, ":")));
    return query;
}

} // namespace vantrel
