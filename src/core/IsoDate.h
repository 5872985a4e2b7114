#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vantrel {

// Wire dates: "2025-03-01T00:00:00Z", "…T00:00:00.123Z", "…T00:00:00+02:00". Nothing looser.
namespace IsoDate {
// Strict: full date and time with a zone designator; fractional seconds accepted.
std::optional<QDateTime> parse(const QString &text);
// As parse, but rejecting a fractional part (the platform formatter's default form).
std::optional<QDateTime> parseWithoutFraction(const QString &text);
// "yyyy-MM-ddTHH:mm:ss.zzzZ" in UTC.
QString formatWithMilliseconds(const QDateTime &dateTime);
// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
QString format(const QDateTime &dateTime);
}

} // namespace vantrel
