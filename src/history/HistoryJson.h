#pragma once

#include "history/AnyCodable.h"
#include "history/PromptStatus.h"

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

// The fields of one run, shared by a stored record and the request that creates one.
template<typename Run>
void readRunFields(const JsonReader &r, Run &out)
{
    out.shortcutId = r.string(QStringLiteral("shortcutId"));
    out.shortcutName = r.optString(QStringLiteral("shortcutName"));
    out.inputText = r.string(QStringLiteral("inputText"));
    out.outputText = r.string(QStringLiteral("outputText"));
    out.status = r.wireEnum<PromptStatus>(QStringLiteral("status"));
    out.errorMessage = r.optString(QStringLiteral("errorMessage"));
    out.model = r.string(QStringLiteral("model"));
    out.tokensInput = r.optInt64(QStringLiteral("tokensInput"));
    out.tokensOutput = r.optInt64(QStringLiteral("tokensOutput"));
    out.creditsCharged = r.optNumber(QStringLiteral("creditsCharged"));
    out.durationMs = r.optInt64(QStringLiteral("durationMs"));
    out.metadata = readMetadata(r, QStringLiteral("metadata"));
    out.requestId = r.optString(QStringLiteral("requestId"));
}

template<typename Run>
void writeRunFields(const Run &run, QJsonObject &o)
{
    o.insert(QStringLiteral("shortcutId"), run.shortcutId);
    putOptional(o, QStringLiteral("shortcutName"), run.shortcutName);
    o.insert(QStringLiteral("inputText"), run.inputText);
    o.insert(QStringLiteral("outputText"), run.outputText);
    o.insert(QStringLiteral("status"), wire::word(run.status));
    putOptional(o, QStringLiteral("errorMessage"), run.errorMessage);
    o.insert(QStringLiteral("model"), run.model);
    putOptional(o, QStringLiteral("tokensInput"), run.tokensInput);
    putOptional(o, QStringLiteral("tokensOutput"), run.tokensOutput);
    putOptional(o, QStringLiteral("creditsCharged"), run.creditsCharged);
    putOptional(o, QStringLiteral("durationMs"), run.durationMs);
    if (run.metadata)
        o.insert(QStringLiteral("metadata"), writeMetadata(*run.metadata, QStringLiteral("metadata")));
    putOptional(o, QStringLiteral("requestId"), run.requestId);
}

// The first `limit` user-perceived characters followed by "..." when the text is longer.
QString preview(const QString &text, int limit = 100);

} // namespace vantrel::HistoryJson
