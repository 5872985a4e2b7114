/*
 * Small text helpers for the execution code: random ids, number and time formatting, and character
 * counting and cutting. The counting and cutting both walk a grapheme QTextBoundaryFinder, so an
 * emoji or a letter with combining marks counts and cuts as one character.
 */
#include "execution/ExecutionText.h"

#include "core/Json.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cmath>

namespace vantrel::ExecutionText {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString doubleText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // FloatingPointShortest prints a whole value with no point, e.g. 1700000000, so .0 is appended
    // to give 1700000000.0.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString secondsSinceEpoch(const QDateTime &time)
{
    return doubleText(double(time.toMSecsSinceEpoch()) / 1000.0);
}

qint64 characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    // Each step to the next boundary passes over one grapheme; -1 means the end of the text.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leadingCharacters(const QString &text, qint64 count)
{
    if (count <= 0 || text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer characters than asked for, so all of it is returned.
        if (next == -1)
            return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

qint64 estimateTokens(const QString &text)
{
    // Worked example: 35 characters give trunc(10) = 10 units, then trunc(12.0) = 12 tokens; 2
    // characters give trunc(0.57) = 0, raised to 1, then trunc(1.2) = 1. Empty text also gives 1.
    const double units = std::max(1.0, std::trunc(double(characterCount(text)) / 3.5));
    // A character count is far below 2^53, so the estimate always fits; guard anyway so a
    // figure can never wrap.
    return Json::toInt64(std::trunc(units * 1.2)).value_or(std::numeric_limits<qint64>::max());
}

QString trimmed(const QString &text)
{
    // QString::trimmed() covers ASCII and Unicode white space, line breaks included.
    return text.trimmed();
}

} // namespace vantrel::ExecutionText
