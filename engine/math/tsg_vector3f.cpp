/*
 * Implements the vector operations that need a square root or a division, with a fixed answer
 * where the divisor is too small.
 */
#include "engine/math/tsg_vector3f.h"

#include <cfloat>
#include <cmath>

TsgVector3f TsgVector3f::operator/(float s) const
{
    if (s == 0.0f) {
        return {FLT_MAX, FLT_MAX, FLT_MAX};
    }
    const float fInv = 1.0f / s;
    return {x * fInv, y * fInv, z * fInv};
}

TsgVector3f& TsgVector3f::operator/=(float s)
{
    *this = *this / s;
    return *this;
}

float TsgVector3f::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

float TsgVector3f::Normalize()
{
    const float fLength = Length();
    if (fLength > FLT_EPSILON) {
        const float fInv = 1.0f / fLength;
        x *= fInv;
        y *= fInv;
        z *= fInv;
        return fLength;
    }
    x = y = z = 0.0f;
    return 0.0f;
}

float TsgVector3f::Normalize(float fTolerance)
{
    const float fLength = Length();
    if (fLength > fTolerance) {
        const float fInv = 1.0f / fLength;
        x *= fInv;
        y *= fInv;
        z *= fInv;
        return fLength;
    }
    return 0.0f;
}

TsgVector3f TsgVector3f::UnitCross(const TsgVector3f& o) const
{
    TsgVector3f cross = Cross(o);
    cross.Normalize();
    return cross;
}

void TsgVector3f::GenerateOrthonormalBasis(TsgVector3f& u, TsgVector3f& v, TsgVector3f& w, bool bUnitW)
{
    if (!bUnitW) {
        w.Normalize();
    }
    // Leaving out the smaller of x and y keeps the root well above zero for a unit w. For w = (0,
    // 0, 1) the first branch gives u = (-1, 0, 0), and v becomes (0, -1, 0).
    if (std::fabs(w.x) >= std::fabs(w.y)) {
        const float fInv = 1.0f / std::sqrt(w.x * w.x + w.z * w.z);
        u = {-w.z * fInv, 0.0f, w.x * fInv};
    } else {
        const float fInv = 1.0f / std::sqrt(w.y * w.y + w.z * w.z);
        u = {0.0f, w.z * fInv, -w.y * fInv};
    }
    // w and u are already unit length and perpendicular, so v needs no normalising.
    v = w.Cross(u);
}
