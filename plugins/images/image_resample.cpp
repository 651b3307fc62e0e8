/*
 * Chooses a power-of-two side for a picture and stretches pixels to a given size. The two
 * functions are independent: a caller picks the sides, then supplies a destination of width *
 * height * bytes per pixel. Rows are tightly packed in both buffers, and each output byte blends
 * up to four source bytes of the same channel.
 */
#include "plugins/images/image_resample.h"

#include <algorithm>
#include <cstddef>

int round_to_power_of_two(int n)
{
    // The cap at 2^30 keeps p within int. An n of 0 or 1 gives 1.
    unsigned int p = 1;
    while (p < static_cast<unsigned int>(n) && p < 0x40000000u) {
        p *= 2;
    }
    const int iUpper = static_cast<int>(p);
    const int iLower = iUpper / 2;
    // For 42, between 32 and 64, 10 < 11 picks 32; for 43, 11 < 10 fails and picks 64. An exact
    // power stays itself.
    return n - iLower < (iUpper - n) / 2 ? iLower : iUpper;
}

namespace {

// 16.16 step that puts the first destination sample on the first source
// one; a single destination sample needs no step.
std::int64_t stepOf(int iSource, int iDest)
{
    // Going from 4 samples to 7 gives 3 * 65536 / 6 = 32768, half a pixel. The shift needs 64 bits
    // for sides from 32768 up.
    return iDest > 1 ? ((static_cast<std::int64_t>(iSource) << 16) - 0x10000) / (iDest - 1) : 0;
}

}  // namespace

void resampleImage(int iBitsPerPixel, const std::uint8_t* pSource, int iSourceWidth, int iSourceHeight,
                   std::uint8_t* pDest, int iDestWidth, int iDestHeight)
{
    const int iBytes = iBitsPerPixel / 8;
    if ((iBitsPerPixel != 8 && iBitsPerPixel != 24 && iBitsPerPixel != 32) || pSource == nullptr ||
        pDest == nullptr || iSourceWidth < 1 || iSourceHeight < 1 || iDestWidth < 1 || iDestHeight < 1) {
        return;
    }
    const std::int64_t iStepX = stepOf(iSourceWidth, iDestWidth);
    const std::int64_t iStepY = stepOf(iSourceHeight, iDestHeight);
    const std::size_t uSourcePitch = static_cast<std::size_t>(iSourceWidth) * iBytes;
    std::uint8_t* pOut = pDest;
    for (int d = 0; d < iDestHeight; ++d) {
        const std::int64_t fy = d * iStepY;
        const int y0 = std::min(static_cast<int>(fy >> 16), iSourceHeight - 1);
        // On the last source row there is no next one, so the row is blended with itself.
        const int y1 = std::min(y0 + 1, iSourceHeight - 1);
        const std::uint32_t wy = static_cast<std::uint32_t>(fy & 0xFFFF);
        const std::uint8_t* pRow0 = pSource + y0 * uSourcePitch;
        const std::uint8_t* pRow1 = pSource + y1 * uSourcePitch;
        for (int c = 0; c < iDestWidth; ++c) {
            const std::int64_t fx = c * iStepX;
            const int x0 = std::min(static_cast<int>(fx >> 16), iSourceWidth - 1);
            const int x1 = std::min(x0 + 1, iSourceWidth - 1);
            const std::uint32_t wx = static_cast<std::uint32_t>(fx & 0xFFFF);
            for (int k = 0; k < iBytes; ++k) {
                // With wx = 0x8000, a = 10 and b = 20 give 15. The largest sum, 255 * 0x10000,
                // fits 32 bits.
                const std::uint32_t a = pRow0[x0 * iBytes + k], b = pRow0[x1 * iBytes + k];
                const std::uint32_t e = pRow1[x0 * iBytes + k], f = pRow1[x1 * iBytes + k];
                // Weights that add up to one (0x10000), so a flat picture stays flat.
                const std::uint32_t top = (a * (0x10000 - wx) + b * wx) >> 16;
                const std::uint32_t bottom = (e * (0x10000 - wx) + f * wx) >> 16;
                *pOut++ = static_cast<std::uint8_t>((top * (0x10000 - wy) + bottom * wy) >> 16);
            }
        }
    }
}
