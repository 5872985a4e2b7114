#pragma once

#include <QString>
#include <QtGlobal>

namespace vantrel::PercentFormat {

// A percentage cut to its whole part and written with "%". The figure is clamped to 0…100
// first: a rate computed from counts the backend sent may be infinite, not a number or far
// above 100, and converting such a double to an integer is undefined behaviour.
QString text(double percent);
int wholePart(double percent);
// count out of total as a percentage; 0 without a total.
double of(qint64 count, qint64 total);

} // namespace vantrel::PercentFormat
