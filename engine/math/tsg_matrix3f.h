#pragma once

#include "engine/math/tsg_vector3f.h"

// Single-precision 3x3 matrix stored row by row (m[3 * row + col]) and
// applied to column vectors: v' = M v.
class TsgMatrix3f {
public:
    // The zero matrix.
    constexpr TsgMatrix3f() = default;
    constexpr TsgMatrix3f(float m00, float m01, float m02,
                          float m10, float m11, float m12,
                          float m20, float m21, float m22)
        : m{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}

    static constexpr TsgMatrix3f Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

    constexpr float& operator()(int iRow, int iCol) { return m[3 * iRow + iCol]; }
    constexpr float operator()(int iRow, int iCol) const { return m[3 * iRow + iCol]; }

    TsgVector3f operator*(const TsgVector3f& v) const;
    TsgMatrix3f operator*(const TsgMatrix3f& o) const;
    // M^T v: component i is column i dotted with v.
    TsgVector3f TransposeTimes(const TsgVector3f& v) const;

    // Rotation by fAngle radians about a unit axis.
    TsgMatrix3f& FromAxisAngle(const TsgVector3f& axis, float fAngle);
    // Angles of Rz(z) Ry(y) Rx(x); false (with x = 0) at the poles, where
    // only z - x or z + x is determined.
    bool ToEulerAnglesZYX(float& fZ, float& fY, float& fX) const;

    float m[9] = {};
};
