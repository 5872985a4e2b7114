#include "ui/account/SettingsFormat.h"

#include "core/IsoDate.h"

#include <QLocale>

namespace vantrel {

QString SettingsFormat::count(qint64 value)
{
    return QLocale().toString(value);
}

QString SettingsFormat::planDate(const QString &text)
{
    // The backend sends milliseconds: a date with a fractional part is a date all the same.
    const std::optional<QDateTime> parsed = IsoDate::parse(text);
    if (!parsed)
        return text;
    const QLocale locale;
    const QDate date = parsed->toLocalTime().date();
    // A medium date: the month's short name, the day and the whole year, in the locale's order.
    const bool monthFirst = locale.dateFormat(QLocale::ShortFormat).trimmed().startsWith(QLatin1Char('M'));
    return locale.toString(date, monthFirst ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
}

QString SettingsFormat::capitalizedWords(const QString &text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

} // namespace vantrel
