#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vantrel {

// The text forms that request ids, times and token estimates take in this subsystem.
namespace ExecutionText {
// A new random UUID in its canonical upper-case form (36 characters).
QString newUuid();
// Seconds since 1970 as the shortest decimal that reads back as the same double, always
// with a fractional part ("1700000000.5", "1700000000.0").
QString secondsSinceEpoch(const QDateTime &time);
// A double in its default text form: fixed notation, at least one digit after the point.
QString doubleText(double value);
// Whole-number token estimate of a text: trunc(1.2 * max(1, trunc(n / 3.5))), where n counts
// user-perceived characters.
qint64 estimateTokens(const QString &text);
// User-perceived characters (extended grapheme clusters).
qint64 characterCount(const QString &text);
// The first `count` user-perceived characters.
QString leadingCharacters(const QString &text, qint64 count);
// The text trimmed of white space and line breaks at both ends.
QString trimmed(const QString &text);
}

} // namespace vantrel
