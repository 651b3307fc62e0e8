#include "engine/math/tsg_math.h"

#include <cmath>

float TsgMath::ACos(float fValue)
{
    if (fValue > -1.0f) {
        if (fValue < 1.0f) {
            return std::acos(fValue);
        }
        return 0.0f;
    }
    // Also the answer for NaN, which fails both tests.
    return PI;
}
