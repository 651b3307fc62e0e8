/*
 * Multiplies, transforms, reorders and inverts 4x4 matrices. Products apply the right-hand factor
 * to a column vector first, which fixes the order in ScaleAlongAxes. Two separate inversions
 * exist: Inverse uses 2x2 minors and answers a zero matrix for a small determinant, while
 * invertMatrix4 uses 3x3 cofactors and always divides.
 */
#include "engine/math/tsg_matrix4f.h"

#include <cfloat>
#include <cmath>

#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_quaternionf.h"

TsgMatrix4f TsgMatrix4f::operator*(const TsgMatrix4f& o) const
{
    TsgMatrix4f r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[4 * i + j] = m[4 * i] * o.m[j] + m[4 * i + 1] * o.m[4 + j] +
                             m[4 * i + 2] * o.m[8 + j] + m[4 * i + 3] * o.m[12 + j];
        }
    }
    return r;
}

void TsgMatrix4f::TransformVector4(const float afIn[4], float afOut[4]) const
{
    for (int i = 0; i < 4; ++i) {
        afOut[i] = m[4 * i] * afIn[0] + m[4 * i + 1] * afIn[1] + m[4 * i + 2] * afIn[2] + m[4 * i + 3] * afIn[3];
    }
}

void TsgMatrix4f::TransformVector4(const float afGL[16], const float afIn[4], float afOut[4])
{
    // GL order puts entry (row, col) at 4 * col + row, so row i is read with a stride of four.
    for (int i = 0; i < 4; ++i) {
        afOut[i] = afGL[i] * afIn[0] + afGL[4 + i] * afIn[1] + afGL[8 + i] * afIn[2] + afGL[12 + i] * afIn[3];
    }
}

TsgVector3f TsgMatrix4f::TransformPoint(const TsgVector3f& p) const
{
    // A bottom row of (0, 0, 0, 1) makes fW equal 1 for every finite point, so the division
    // matters only for projective matrices.
    const float fW = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    return {(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / fW,
            (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / fW,
            (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) / fW};
}

TsgMatrix4f TsgMatrix4f::Transpose() const
{
    TsgMatrix4f r;
    // Writing column by column into row-ordered storage is itself the transposition.
    ToGLOrder(r.m);
    return r;
}

void TsgMatrix4f::ToGLOrder(float afGL[16]) const
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            afGL[4 * j + i] = m[4 * i + j];
        }
    }
}

// afGL must not be this matrix's own array, because entries would be overwritten before they are
// read.
TsgMatrix4f& TsgMatrix4f::FromGLOrder(const float afGL[16])
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[4 * i + j] = afGL[4 * j + i];
        }
    }
    return *this;
}

TsgMatrix4f& TsgMatrix4f::FromMatrix3(const TsgMatrix3f& r)
{
    *this = {r.m[0], r.m[1], r.m[2], 0.0f,
             r.m[3], r.m[4], r.m[5], 0.0f,
             r.m[6], r.m[7], r.m[8], 0.0f,
             0.0f, 0.0f, 0.0f, 1.0f};
    return *this;
}

TsgMatrix4f& TsgMatrix4f::FromScale(const TsgVector3f& s)
{
    *this = {s.x, 0.0f, 0.0f, 0.0f,
             0.0f, s.y, 0.0f, 0.0f,
             0.0f, 0.0f, s.z, 0.0f,
             0.0f, 0.0f, 0.0f, 1.0f};
    return *this;
}

TsgMatrix4f& TsgMatrix4f::ScaleAlongAxes(const TsgQuaternionf& q, const TsgVector3f& s)
{
    // A point is turned by q, scaled, turned back and only then put through the old matrix. With q
    // a quarter turn about z and s = (2, 1, 1), (0, 1, 0) goes to (-1, 0, 0), (-2, 0, 0) and back
    // to (0, 2, 0), so s.x stretches along y.
    TsgMatrix4f rotation;
    rotation.FromMatrix3(q.ToRotationMatrix());
    TsgMatrix4f inverse;
    inverse.FromMatrix3(q.Inverse().ToRotationMatrix());
    TsgMatrix4f scale;
    scale.FromScale(s);
    *this = *this * inverse * scale * rotation;
    return *this;
}

TsgMatrix4f TsgMatrix4f::Inverse() const
{
    // The a values are the 2x2 minors of the top two rows, the b values those of the bottom two.
    // Both the determinant and every cofactor below are built from these twelve.
    const float a0 = Det2(m[0], m[1], m[4], m[5]);
    const float a1 = Det2(m[0], m[2], m[4], m[6]);
    const float a2 = Det2(m[0], m[3], m[4], m[7]);
    const float a3 = Det2(m[1], m[2], m[5], m[6]);
    const float a4 = Det2(m[1], m[3], m[5], m[7]);
    const float a5 = Det2(m[2], m[3], m[6], m[7]);
    const float b0 = Det2(m[8], m[9], m[12], m[13]);
    const float b1 = Det2(m[8], m[10], m[12], m[14]);
    const float b2 = Det2(m[8], m[11], m[12], m[15]);
    const float b3 = Det2(m[9], m[10], m[13], m[14]);
    const float b4 = Det2(m[9], m[11], m[13], m[15]);
    const float b5 = Det2(m[10], m[11], m[14], m[15]);

    const float fDet = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // The limit is absolute, not relative to the entries: a uniform scale of 0.004 has determinant
    // 6.4e-8 and gives the zero matrix.
    if (std::fabs(fDet) <= FLT_EPSILON) {
        return {};
    }

    TsgMatrix4f r;
    // Filled column by column: the first two columns pair a top row with the b minors, the last
    // two pair a bottom row with the a minors.
    r.m[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    r.m[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    r.m[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    r.m[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    r.m[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    r.m[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    r.m[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    r.m[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    r.m[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    r.m[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    r.m[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    r.m[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    r.m[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
    r.m[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
    r.m[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
    r.m[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    const float fInv = 1.0f / fDet;
    for (float& f : r.m) {
        f *= fInv;
    }
    return r;
}

namespace {

// Determinant of the 3x3 minor of m without row iRow and column iCol.
float minor3(const TsgMatrix4f& src, int iRow, int iCol)
{
    // The kept indices stay in ascending order, which the sign pattern of the cofactors relies on;
    // leaving out row 1 gives 0, 2, 3.
    int aRows[3];
    int aCols[3];
    for (int i = 0, n = 0; i < 4; ++i) {
        if (i != iRow) {
            aRows[n++] = i;
        }
    }
    for (int j = 0, n = 0; j < 4; ++j) {
        if (j != iCol) {
            aCols[n++] = j;
        }
    }
    auto e = [&](int r, int c) { return src(aRows[r], aCols[c]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

} // namespace

void invertMatrix4(const TsgMatrix4f& src, TsgMatrix4f& dst)
{
    // The cofactors and the determinant are complete before dst is first written, which is what
    // lets src and dst be the same matrix.
    float afCofactor[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float fSign = ((i + j) & 1) ? -1.0f : 1.0f;
            afCofactor[4 * i + j] = fSign * minor3(src, i, j);
        }
    }
    float fDet = 0.0f;
    for (int i = 0; i < 4; ++i) {
        fDet += src(i, 0) * afCofactor[4 * i];
    }
    const float fInv = 1.0f / fDet;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The swapped indices transpose the cofactors into the adjugate. For diag(2, 1, 1, 1)
            // the determinant is 2 and cofactors (0, 0) and (1, 1) are 1 and 2, giving 0.5 and 1.
            dst(i, j) = afCofactor[4 * j + i] * fInv;
        }
    }
}
