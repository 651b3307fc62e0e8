#pragma once

#include "engine/math/tsg_vector3f.h"

class TsgMatrix3f;
class TsgQuaternionf;

// Single-precision 4x4 matrix stored row by row (m[4 * row + col]) and
// applied to column vectors; translation in the last column. Its GL order
// is the transpose, the 16 floats column by column.
class TsgMatrix4f {
public:
    // The zero matrix.
    constexpr TsgMatrix4f() = default;
    constexpr TsgMatrix4f(float m00, float m01, float m02, float m03,
                          float m10, float m11, float m12, float m13,
                          float m20, float m21, float m22, float m23,
                          float m30, float m31, float m32, float m33)
        : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33} {}

    static constexpr TsgMatrix4f Identity()
    {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    }

    constexpr float& operator()(int iRow, int iCol) { return m[4 * iRow + iCol]; }
    constexpr float operator()(int iRow, int iCol) const { return m[4 * iRow + iCol]; }

    TsgMatrix4f operator*(const TsgMatrix4f& o) const;
    // out = M v for a 4-component v; in and out may not overlap.
    void TransformVector4(const float afIn[4], float afOut[4]) const;
    // The same product with M read from its GL-order array.
    static void TransformVector4(const float afGL[16], const float afIn[4], float afOut[4]);
    // (x, y, z, 1) transformed and divided by the resulting w.
    TsgVector3f TransformPoint(const TsgVector3f& p) const;

    TsgMatrix4f Transpose() const;
    void ToGLOrder(float afGL[16]) const;
    TsgMatrix4f& FromGLOrder(const float afGL[16]);

    // R in the upper left, 1 in the corner, zeros elsewhere.
    TsgMatrix4f& FromMatrix3(const TsgMatrix3f& r);
    // diag(s.x, s.y, s.z, 1).
    TsgMatrix4f& FromScale(const TsgVector3f& s);
    // this = this * R(q)^-1 * diag(s, 1) * R(q).
    TsgMatrix4f& ScaleAlongAxes(const TsgQuaternionf& q, const TsgVector3f& s);

    // Adjugate over the determinant; the zero matrix when |det| <= FLT_EPSILON.
    TsgMatrix4f Inverse() const;

    static constexpr float Det2(float a, float b, float c, float d) { return a * d - b * c; }

    float m[16] = {};
};

// Inverse by 3x3 cofactors over the determinant expanded along the first
// column, without a singularity test: a singular matrix gives non-finite
// entries. src and dst may be the same matrix.
void invertMatrix4(const TsgMatrix4f& src, TsgMatrix4f& dst);
