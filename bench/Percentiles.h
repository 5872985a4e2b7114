/*
 * Median and 90th percentile of benchmark timings; each sorts its own copy of the values and
 * returns 0 when there are none.
 */
#pragma once

// The figures every benchmark prints about its runs.

#include <algorithm>
#include <vector>

namespace bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

inline double percentile90(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ten values pick index 9, the largest; twenty pick index 18.
    return values[std::min(values.size() - 1, values.size() * 9 / 10)];
}

} // namespace bench
