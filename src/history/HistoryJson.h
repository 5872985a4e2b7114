#pragma once

#include "history/AnyCodable.h"

#include "core/Json.h"

#include <QJsonObject>

#include <optional>

namespace vantrel::HistoryJson {

// Metadata members decoded one by one; one failing value fails the whole map.
std::optional<Metadata> readMetadata(const JsonReader &reader, const QString &key);
QJsonObject writeMetadata(const Metadata &metadata, const QString &key);

// Optional fields are left out when absent, never written as null.
void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<qint64> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<double> &value);

// The first `limit` user-perceived characters followed by "..." when the text is longer.
QString preview(const QString &text, int limit = 100);

} // namespace vantrel::HistoryJson
