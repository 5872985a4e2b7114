#include "history/PromptHistoryRecord.h"

#include "history/HistoryJson.h"

#include "core/IsoDate.h"
#include "core/Json.h"

#include <QLocale>

namespace vantrel {

PromptHistoryRecord PromptHistoryRecord::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("PromptHistoryRecord"));
    PromptHistoryRecord out;
    out.id = r.string(QStringLiteral("id"));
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
    out.createdAt = r.date(QStringLiteral("createdAt"));
    out.appVersion = r.string(QStringLiteral("appVersion"));
    out.platform = *Platforms::fromRawValue(r.enumRaw(QStringLiteral("platform"), Platforms::rawValues()));
    out.metadata = HistoryJson::readMetadata(r, QStringLiteral("metadata"));
    out.requestId = r.optString(QStringLiteral("requestId"));
    return out;
}

QJsonObject PromptHistoryRecord::toJson() const
{
    using HistoryJson::putOptional;
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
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
    o.insert(QStringLiteral("createdAt"), IsoDate::formatWithMilliseconds(createdAt));
    o.insert(QStringLiteral("appVersion"), appVersion);
    o.insert(QStringLiteral("platform"), Platforms::rawValue(platform));
    if (metadata)
        o.insert(QStringLiteral("metadata"), HistoryJson::writeMetadata(*metadata, QStringLiteral("metadata")));
    putOptional(o, QStringLiteral("requestId"), requestId);
    return o;
}

QString PromptHistoryRecord::inputPreview() const
{
    return HistoryJson::preview(inputText);
}

QString PromptHistoryRecord::outputPreview() const
{
    return HistoryJson::preview(outputText);
}

QString PromptHistoryRecord::formattedDuration() const
{
    if (!durationMs)
        return QStringLiteral("N/A");
    const qint64 ms = *durationMs;
    if (ms < 1000)
        return QString::number(ms) + QStringLiteral("ms");
    if (ms < 60000)
        return QString::asprintf("%.1fs", double(ms) / 1000.0);
    return QStringLiteral("%1m %2s").arg(ms / 60000).arg((ms % 60000) / 1000);
}

QString PromptHistoryRecord::formattedCredits() const
{
    if (!creditsCharged)
        return QStringLiteral("N/A");
    return QString::asprintf("%.2f", *creditsCharged);
}

QString PromptHistoryRecord::formattedCreatedAt() const
{
    const QLocale locale = QLocale::system();
    const QDateTime local = createdAt.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace vantrel
