/*
 * Decodes and encodes one history record and formats its fields for display. fromJson reads the
 * id, the creation date, the app version and the platform here, and hands the run fields to
 * HistoryJson::readRunFields; toJson mirrors that through writeRunFields.
 */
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
    HistoryJson::readRunFields(r, out);
    out.createdAt = r.date(QStringLiteral("createdAt"));
    out.appVersion = r.string(QStringLiteral("appVersion"));
    out.platform = r.wireEnum<Platform>(QStringLiteral("platform"));
    return out;
}

QJsonObject PromptHistoryRecord::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    HistoryJson::writeRunFields(*this, o);
    // The creation date is always written with milliseconds.
    o.insert(QStringLiteral("createdAt"), IsoDate::formatWithMilliseconds(createdAt));
    o.insert(QStringLiteral("appVersion"), appVersion);
    o.insert(QStringLiteral("platform"), wire::word(platform));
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
    // Examples: 850 gives "850ms", 1500 gives "1.5s", and 125000 gives "2m 5s" (125000 / 60000 = 2
    // minutes, with 5000 ms left over, which is 5 seconds).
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
    // Always two decimals, such as 3 giving "3.00".
    return QString::asprintf("%.2f", *creditsCharged);
}

QString PromptHistoryRecord::formattedCreatedAt() const
{
    const QLocale locale = QLocale::system();
    // Converted to local time before formatting, so the date shown is the user's day.
    const QDateTime local = createdAt.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace vantrel
