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

// The digits at [from, from + count) as a number; -1 when one of them is not an ASCII digit.
int digitsAt(const QString &text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The form the backend writes, in UTC ("2025-03-01T00:00:00Z", "…T00:00:00.123Z"), read
// without the pattern: every record of a history page holds one. Any other text is left to
// the pattern (nullopt); a date or time that does not exist is refused here, as the
// pattern's reading refuses it.
std::optional<std::optional<QDateTime>> parseUtc(const QString &text)
{
    const qsizetype n = text.size();
    if (n < 20 || text.at(n - 1) != QLatin1Char('Z') || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char('T') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return std::nullopt;
    int msec = 0;
    if (n > 20) {
        if (n == 21 || text.at(19) != QLatin1Char('.'))
            return std::nullopt;
        // Milliseconds are the first three digits of the fraction, padded with zeros.
        const qsizetype digits = n - 21;
        for (qsizetype i = 20; i < n - 1; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        msec = digitsAt(text, 20, std::min<qsizetype>(digits, 3));
        for (qsizetype i = digits; i < 3; ++i)
            msec *= 10;
    }
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::optional<QDateTime>();
    return std::optional<QDateTime>(QDateTime(date, time, Qt::UTC));
}
}

std::optional<QDateTime> parse(const QString &text)
{
    if (const auto utc = parseUtc(text))
        return *utc;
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
