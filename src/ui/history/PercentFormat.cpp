/*
 * Turns counts into percentages and percentages into whole-number text.
 */
#include "ui/history/PercentFormat.h"

#include <algorithm>
#include <cmath>

namespace vantrel::PercentFormat {

int wholePart(double percent)
{
    if (!std::isfinite(percent))
        return percent > 0 ? 100 : 0;
    // Example: 99.9 gives 99, -3 gives 0 and 250 gives 100.
    return int(std::clamp(percent, 0.0, 100.0));
}

QString text(double percent)
{
    return QString::number(wholePart(percent)) + QLatin1Char('%');
}

double of(qint64 count, qint64 total)
{
    if (total < 1)
        return 0;
    return double(count) / double(total) * 100.0;
}

} // namespace vantrel::PercentFormat
