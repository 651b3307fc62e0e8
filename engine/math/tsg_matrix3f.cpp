/*
 * Applies, multiplies, builds and takes apart 3x3 matrices stored by rows. The products build
 * their result in a new object, so an operand may also be the destination of the assignment.
 */
#include "engine/math/tsg_matrix3f.h"

#include <cmath>

#include "engine/math/tsg_math.h"

TsgVector3f TsgMatrix3f::operator*(const TsgVector3f& v) const
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z,
            m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

TsgMatrix3f TsgMatrix3f::operator*(const TsgMatrix3f& o) const
{
    TsgMatrix3f r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[3 * i + j] = m[3 * i] * o.m[j] + m[3 * i + 1] * o.m[3 + j] + m[3 * i + 2] * o.m[6 + j];
        }
    }
    return r;
}

TsgVector3f TsgMatrix3f::TransposeTimes(const TsgVector3f& v) const
{
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z,
            m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

// Rodrigues' formula; the axis is not normalised here. A quarter turn about (0, 0, 1) sets m[1] =
// -1 and m[3] = 1, taking x to y.
TsgMatrix3f& TsgMatrix3f::FromAxisAngle(const TsgVector3f& axis, float fAngle)
{
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    m[0] = c + t * x * x;
    m[1] = t * x * y - s * z;
    m[2] = t * x * z + s * y;
    m[3] = t * x * y + s * z;
    m[4] = c + t * y * y;
    m[5] = t * y * z - s * x;
    m[6] = t * x * z - s * y;
    m[7] = t * y * z + s * x;
    m[8] = c + t * z * z;
    return *this;
}

bool TsgMatrix3f::ToEulerAnglesZYX(float& fZ, float& fY, float& fX) const
{
    // This entry is -sin(y). At either pole cos(y) is 0, so the entries used for z and x vanish
    // and the first row is read instead.
    const float m20 = m[6];
    if (m20 > -1.0f) {
        if (m20 < 1.0f) {
            fZ = std::atan2(m[3], m[0]);
            fY = std::asin(-m20);
            fX = std::atan2(m[7], m[8]);
            return true;
        }
        // With y = -90 degrees these are the sine and cosine of z + x, so fixing x at 0 gives the
        // whole angle to z.
        fZ = std::atan2(-m[1], -m[2]);
        fY = -TsgMath::HALF_PI;
        fX = 0.0f;
        return false;
    }
    // Here the row holds the sine and cosine of x - z, hence the minus sign. A NaN entry also ends
    // up in this branch.
    fZ = -std::atan2(m[1], m[2]);
    fY = TsgMath::HALF_PI;
    fX = 0.0f;
    return false;
}
