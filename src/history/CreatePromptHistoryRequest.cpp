#include "history/CreatePromptHistoryRequest.h"

#include "history/HistoryJson.h"

namespace vantrel {

CreatePromptHistoryRequest CreatePromptHistoryRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("CreatePromptHistoryRequest"));
    CreatePromptHistoryRequest out;
    out.shortcutId = r.string(QStringLiteral("shortcutId"));
    out.shortcutName = r.optString(QStringLiteral("shortcutName"));
    out.inputText = r.string(QStringLiteral("inputText"));
    out.outputText = r.string(QStringLiteral("outputText"));
    out.status = *PromptStatuses::fromRawValue(r.enumRaw(QStringLiteral("status"), PromptStatuses::rawValues()));
    out.errorMessage = r.optString(QStringLiteral("errorMessage"));
    out.model = r.string(QStringLiteral("model"));
    out.tokensInput = r.optInt64(QStringLiteral("tokensInput"));
    out.tokensOutput = r.optInt64(QStringLiteral("tokensOutput"));
    out.creditsCharged = r.optNumber(QStringLiteral("creditsCharged"));
    out.durationMs = r.optInt64(QStringLiteral("durationMs"));
    out.metadata = HistoryJson::readMetadata(r, QStringLiteral("metadata"));
    out.requestId = r.optString(QStringLiteral("requestId"));
    return out;
}

QJsonObject CreatePromptHistoryRequest::toJson() const
{
    using HistoryJson::putOptional;
    QJsonObject o;
    o.insert(QStringLiteral("shortcutId"), shortcutId);
    putOptional(o, QStringLiteral("shortcutName"), shortcutName);
    o.insert(QStringLiteral("inputText"), inputText);
    o.insert(QStringLiteral("outputText"), outputText);
    o.insert(QStringLiteral("status"), PromptStatuses::rawValue(status));
    putOptional(o, QStringLiteral("errorMessage"), errorMessage);
    o.insert(QStringLiteral("model"), model);
    putOptional(o, QStringLiteral("tokensInput"), tokensInput);
    putOptional(o, QStringLiteral("tokensOutput"), tokensOutput);
    putOptional(o, QStringLiteral("creditsCharged"), creditsCharged);
    putOptional(o, QStringLiteral("durationMs"), durationMs);
    if (metadata)
        o.insert(QStringLiteral("metadata"), HistoryJson::writeMetadata(*metadata, QStringLiteral("metadata")));
    putOptional(o, QStringLiteral("requestId"), requestId);
    return o;
}

} // namespace vantrel
