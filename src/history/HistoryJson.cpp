/*
 * Implements the JSON helpers for history records: metadata maps with a path for each member,
 * optional fields written only when present, and text previews that count user-perceived
 * characters.
 */
#include "history/HistoryJson.h"

#include <QTextBoundaryFinder>

namespace vantrel::HistoryJson {

std::optional<Metadata> readMetadata(const JsonReader &reader, const QString &key)
{
    const auto object = reader.optObj(key);
    if (!object)
        return std::nullopt;
    Metadata out;
    for (auto it = object->begin(); it != object->end(); ++it)
        out.insert(it.key(), AnyCodable::fromJson(it.value(), key + QLatin1Char('.') + it.key()));
    return out;
}

QJsonObject writeMetadata(const Metadata &metadata, const QString &key)
{
    QJsonObject out;
    for (auto it = metadata.begin(); it != metadata.end(); ++it)
        out.insert(it.key(), it.value().toJson(key + QLatin1Char('.') + it.key()));
    return out;
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<double> &value)
{
    if (value)
        object.insert(key, Json::finite(*value, key));
}

QString preview(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;
    // Counts grapheme boundaries and remembers where the limit-th one ends. With limit 3 and
    // "abcde", the third boundary sets cut to 3 and the fourth returns "abc...". For "abc" the
    // count never passes 3, so the text comes back unchanged.
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == limit)
            cut = finder.position();
        if (count > limit)
            return text.left(cut) + QStringLiteral("...");
    }
    return text;
}

} // namespace vantrel::HistoryJson
