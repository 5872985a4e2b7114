#include "core/IsoDate.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace vantrel::IsoDate {

namespace {
const QRegularExpression &pattern()
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|([+-])(\d{2}):(\d{2}))$)"));
    return re;
}
}

std::optional<QDateTime> parse(const QString &text)
{
    const auto m = pattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    int msec = 0;
    if (m.capturedLength(7) > 0)
        msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (m.captured(8) != QLatin1String("Z")) {
        const int h = m.captured(10).toInt(), mi = m.captured(11).toInt();
        if (h > 23 || mi > 59)
            return std::nullopt;
        offsetSeconds = (h * 3600 + mi * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    QDateTime dt(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!dt.isValid())
        return std::nullopt;
    // Only what can be written back: an offset can carry a date near either end of the years
    // into year 0 or 10000, which has no four-digit form.
    const QDateTime utc = dt.toUTC();
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

std::optional<QDateTime> parseWithoutFraction(const QString &text)
{
    const auto m = pattern().match(text);
    if (!m.hasMatch() || m.capturedLength(7) > 0)
        return std::nullopt;
    return parse(text);
}

QString formatWithMilliseconds(const QDateTime &dateTime)
{
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

QString format(const QDateTime &dateTime)
{
    return dateTime.toUTC().toString(Qt::ISODate);
}

} // namespace vantrel::IsoDate
