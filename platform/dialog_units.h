#pragma once
// Dialog units and pixels. A dialog's base units come from its font: the
// horizontal one from the average width of the 52 letters A-Z and a-z
// (rounded half up, as the width of 52 letters / 26 halved), the vertical
// one is the font's height. A horizontal dialog unit is a quarter of the
// horizontal base unit, a vertical one an eighth of the vertical base unit.
#include "platform/win_types.h"

namespace platform {

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is
// 0 or the result does not fit an int.
int mul_div(int a, int b, int c);

struct DialogBaseUnits {
    int x;
    int y;
};

// `alphabet_width`: the pixel width of "A...Za...z"; `font_height`: ascent
// plus descent. Never below 1 in either direction.
DialogBaseUnits dialog_base_units(int alphabet_width, int font_height);

RECT dialog_units_to_pixels(const RECT& units, DialogBaseUnits base);

}  // namespace platform
