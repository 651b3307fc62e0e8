/*
 * Brings a colour back into range in two ways: Clamp cuts each component on its own, while
 * ScaleByMax keeps the ratios between them.
 */
#include "engine/math/tsg_color_rgb.h"

namespace {

float clampUnit(float f)
{
    if (f < 0.0f) {
        return 0.0f;
    }
    if (f > 1.0f) {
        return 1.0f;
    }
    return f;
}

} // namespace

void TsgColorRGB::Clamp()
{
    r = clampUnit(r);
    g = clampUnit(g);
    b = clampUnit(b);
}

void TsgColorRGB::ScaleByMax()
{
    float fMax = r;
    if (g > fMax) {
        fMax = g;
    }
    if (b > fMax) {
        fMax = b;
    }
    // (2, 1, 0.5) becomes (1, 0.5, 0.25); negative components stay negative.
    if (fMax > 1.0f) {
        const float fInv = 1.0f / fMax;
        r *= fInv;
        g *= fInv;
        b *= fInv;
    }
}
