/*
 * Converts dialog units to pixels: dialog_base_units derives the base units from font
 * measurements, and dialog_units_to_pixels scales a rectangle's edges by them through mul_div.
 */
#include "platform/dialog_units.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace platform {

int mul_div(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    int64_t product = static_cast<int64_t>(a) * b;
    int64_t divisor = c;
    bool negative = (product < 0) != (divisor < 0);
    uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    uint64_t d = divisor < 0 ? static_cast<uint64_t>(-divisor) : static_cast<uint64_t>(divisor);
    // Adding half the divisor to the magnitude rounds halves away from zero: 7 * 1 / 2 gives (7 +
    // 1) / 2 = 4, and -7 gives -4.
    uint64_t q = (p + d / 2) / d;
    if (q > static_cast<uint64_t>(INT_MAX)) {
        return -1;
    }
    return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

DialogBaseUnits dialog_base_units(int alphabet_width, int font_height) {
    // A width of 338 gives 13, then (13 + 1) / 2 = 7.
    int x = (alphabet_width / 26 + 1) / 2;
    return DialogBaseUnits{std::max(x, 1), std::max(font_height, 1)};
}

RECT dialog_units_to_pixels(const RECT& units, DialogBaseUnits base) {
    return RECT{mul_div(units.left, base.x, 4), mul_div(units.top, base.y, 8), mul_div(units.right, base.x, 4),
                mul_div(units.bottom, base.y, 8)};
}

}  // namespace platform
