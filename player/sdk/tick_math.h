#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Tick sums wrap instead of overflowing: times come from documents.
inline int add_ticks(int64_t a, int64_t b) { return static_cast<int>(a + b); }

// Truncates towards zero; NaN gives 0 and values beyond the int range stick
// to its ends, where a plain conversion would be undefined.
inline int truncate_to_int(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
