/*
 * Checks the vector, colour, matrix and quaternion operations against numbers worked by hand or
 * against a second route to the same result. The helpers compare entry by entry within a
 * tolerance, and a shared constant matrix feeds the 4x4 inverse and memory-order tests. Exact
 * comparisons are kept for inputs whose results floating point represents exactly, or for values
 * that are only copied. Rotations are built from an angle and a unit axis, then sent through
 * matrices, logarithms or interpolation and compared on the far side.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_math.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_matrix4f.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/math/tsg_vector3d.h"
#include "engine/math/tsg_vector3f.h"

namespace {

// The checks are non-fatal, so one bad entry does not hide the others.
void expectMatrixNear(const TsgMatrix3f& a, const TsgMatrix3f& b, float fTol)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], fTol) << "entry " << i;
    }
}

void expectMatrixNear(const TsgMatrix4f& a, const TsgMatrix4f& b, float fTol)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], fTol) << "entry " << i;
    }
}

// Compares components, not rotations: q and -q turn a vector alike but fail here, so a caller
// whose sign may differ must settle it first.
void expectQuatNear(const TsgQuaternionf& a, const TsgQuaternionf& b, float fTol)
{
    EXPECT_NEAR(a.w, b.w, fTol);
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

// The rotation builders below are given unit axes through this. The input must not be the zero
// vector, which has no direction.
TsgVector3f unit(float x, float y, float z)
{
    TsgVector3f v(x, y, z);
    v.Normalize();
    return v;
}

// Written row by row. The last row is not 0, 0, 0, 1, so an inverse or product that assumed an
// affine matrix would fail. The entries are short binary fractions, which lets the tests below
// compare products exactly.
const TsgMatrix4f kGeneral(2, -1, 0.5f, 3,
                           0.25f, 1.5f, -2, 1,
                           1, 0, 3, -1,
                           0.5f, 2, 1, 4);

} // namespace

TEST(TsgVector3fOps, CrossDotAndOrthonormalBasisOnBothBranches)
{
    const TsgVector3f a(1, 2, 3);
    const TsgVector3f b(-2, 0.5f, 4);
    const TsgVector3f c = a.Cross(b);
    EXPECT_FLOAT_EQ(c.x, 2 * 4 - 3 * 0.5f);
    EXPECT_FLOAT_EQ(c.y, 3 * -2 - 1 * 4);
    EXPECT_FLOAT_EQ(c.z, 1 * 0.5f - 2 * -2);
    EXPECT_FLOAT_EQ(a.Dot(b), -2 + 1 + 12);

    // |x| >= |y| and |x| < |y| take different formulas; w not marked unit
    // is normalised in place.
    for (TsgVector3f w : {TsgVector3f(3, 1, 2), TsgVector3f(0.5f, -4, 1), TsgVector3f(0, 0, 2)}) {
        TsgVector3f u, v;
        // w is the loop's own copy, so it can be rescaled here. (0, 0, 2) takes the |x| >= |y|
        // formula with x zero, leaving only z to give the divisor a length.
        TsgVector3f::GenerateOrthonormalBasis(u, v, w, false);
        EXPECT_NEAR(w.Length(), 1, 1e-6f);
        EXPECT_NEAR(u.Length(), 1, 1e-6f);
        EXPECT_NEAR(v.Length(), 1, 1e-6f);
        EXPECT_NEAR(u.Dot(w), 0, 1e-6f);
        EXPECT_NEAR(v.Dot(w), 0, 1e-6f);
        EXPECT_NEAR(u.Dot(v), 0, 1e-6f);
        // Perpendicular unit vectors could still form a left-handed set; u x v = w fixes the
        // handedness.
        const TsgVector3f wFromUV = u.Cross(v);
        EXPECT_NEAR(wFromUV.x, w.x, 1e-6f);
        EXPECT_NEAR(wFromUV.y, w.y, 1e-6f);
        EXPECT_NEAR(wFromUV.z, w.z, 1e-6f);
    }
}

TEST(TsgVector3dOps, SumDifferenceScaleKeepDoublePrecision)
{
    // 2^24 + 1 is not a float: single precision would lose the 1.
    const TsgVector3d a(16777217.0, 2, 3);
    // In x, 16777217 + 1 - 2 = 16777216, doubled 33554432. In floats the start rounds to 16777216,
    // adding 1 is lost to rounding, and the result would be 33554428.
    const TsgVector3d r = (a + TsgVector3d(1, 1, 1) - TsgVector3d(2, 0, 0)) * 2.0;
    EXPECT_EQ(r.x, 33554432.0);
    EXPECT_EQ(r.y, 6);
    EXPECT_EQ(r.z, 8);
    // Covers the scalar on the left. 8388608.5 needs 25 significant bits, one more than a float
    // has.
    const TsgVector3d s = 0.5 * TsgVector3d(16777217.0, 0, 0);
    EXPECT_EQ(s.x, 8388608.5);
}

TEST(TsgColorRGBOps, ClampScaleByMaxAndArithmetic)
{
    TsgColorRGB c(-0.5f, 0.25f, 3.0f);
    c.Clamp();
    EXPECT_EQ(c, TsgColorRGB(0, 0.25f, 1));

    TsgColorRGB bright(1, 4, 2);
    // Dividing by the largest channel, 4, gives (0.25, 1, 0.5), which keeps the ratios between
    // channels.
    bright.ScaleByMax();
    EXPECT_EQ(bright, TsgColorRGB(0.25f, 1, 0.5f));
    TsgColorRGB dim(0.5f, 1.0f, 0.25f);
    // A largest channel of exactly 1 is the boundary: the colour must come out unchanged.
    dim.ScaleByMax();
    EXPECT_EQ(dim, TsgColorRGB(0.5f, 1.0f, 0.25f));

    const TsgColorRGB a(1, 2, 3);
    const TsgColorRGB b(2, 4, 8);
    EXPECT_EQ(a * b, TsgColorRGB(2, 8, 24));
    EXPECT_EQ(b / a, TsgColorRGB(2, 2, 8.0f / 3.0f));
    EXPECT_EQ(-a + b, TsgColorRGB(1, 2, 5));
    EXPECT_EQ(a * 2.0f, TsgColorRGB(2, 4, 6));
    EXPECT_NE(a, TsgColorRGB(1, 2, 3.0001f));
    TsgColorRGB d = a;
    // The quotients 1/2, 2/4 and 3/8 are exact in binary, so multiplying back restores a without
    // rounding.
    d /= b;
    d *= b;
    EXPECT_EQ(d, a);
}

TEST(TsgMatrix3fOps, ProductsAndAxisAngleAgreeWithQuaternion)
{
    // Not symmetric, so swapping the two products shows: m * v is (5, 11, 19) while the transpose
    // gives (11, 13, 17).
    const TsgMatrix3f m(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const TsgVector3f v(1, -1, 2);
    const TsgVector3f mv = m * v;
    EXPECT_EQ(mv.x, 1 - 2 + 6);
    EXPECT_EQ(mv.y, 4 - 5 + 12);
    EXPECT_EQ(mv.z, 7 - 8 + 20);
    const TsgVector3f mtv = m.TransposeTimes(v);
    EXPECT_EQ(mtv.x, 1 - 4 + 14);
    EXPECT_EQ(mtv.y, 2 - 5 + 16);
    EXPECT_EQ(mtv.z, 3 - 6 + 20);

    const TsgVector3f axis = unit(1, 2, -2);
    TsgMatrix3f r;
    // The matrix takes the axis first and the quaternion below takes the angle first.
    r.FromAxisAngle(axis, 0.7f);
    TsgQuaternionf q;
    q.FromAxisAngle(0.7f, axis);
    expectMatrixNear(r, q.ToRotationMatrix(), 1e-6f);
    // A rotation keeps its axis and is orthogonal.
    const TsgVector3f ra = r * axis;
    EXPECT_NEAR(ra.x, axis.x, 1e-6f);
    EXPECT_NEAR(ra.y, axis.y, 1e-6f);
    EXPECT_NEAR(ra.z, axis.z, 1e-6f);
    // Filled row by row from the columns of r, which makes it the transpose; for a rotation that
    // is also the inverse.
    TsgMatrix3f rt(r.m[0], r.m[3], r.m[6], r.m[1], r.m[4], r.m[7], r.m[2], r.m[5], r.m[8]);
    expectMatrixNear(r * rt, TsgMatrix3f::Identity(), 1e-6f);
}

TEST(TsgMatrix4fOps, BothInversesAgreeOnAGeneralMatrix)
{
    const TsgMatrix4f inv = kGeneral.Inverse();
    expectMatrixNear(kGeneral * inv, TsgMatrix4f::Identity(), 1e-5f);
    expectMatrixNear(inv * kGeneral, TsgMatrix4f::Identity(), 1e-5f);
    TsgMatrix4f cof;
    invertMatrix4(kGeneral, cof);
    expectMatrixNear(cof, inv, 1e-5f);
    TsgMatrix4f same = kGeneral;
    // Source and destination are one object, so an inversion that overwrote entries it still had
    // to read would fail here.
    invertMatrix4(same, same);
    expectMatrixNear(same, inv, 1e-5f);
}

TEST(TsgMatrix4fOps, GLOrderIsTheTranspose)
{
    float afGL[16];
    kGeneral.ToGLOrder(afGL);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // GL order stores columns one after another: entry (0, 3), which is 3, lands at index
            // 12.
            EXPECT_EQ(afGL[4 * j + i], kGeneral(i, j));
            EXPECT_EQ(kGeneral.Transpose()(j, i), kGeneral(i, j));
        }
    }
    TsgMatrix4f back;
    back.FromGLOrder(afGL);
    // Tolerance 0 is right because the round trip only moves values.
    expectMatrixNear(back, kGeneral, 0);

    const float afIn[4] = {1, -2, 0.5f, 3};
    float afRow[4];
    float afFromGL[4];
    kGeneral.TransformVector4(afIn, afRow);
    // This static overload reads the GL-ordered array, so it must agree with the member that reads
    // the matrix itself.
    TsgMatrix4f::TransformVector4(afGL, afIn, afFromGL);
    // Row 0 times the input is 13.25 and row 3 gives 9.
    EXPECT_EQ(afRow[0], 2 + 2 + 0.25f + 9);
    EXPECT_EQ(afRow[3], 0.5f - 4 + 0.5f + 12);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(afRow[i], afFromGL[i]);
    }
}

TEST(TsgMatrix4fOps, ScaleAlongAxesScalesInTheRotatedFrame)
{
    // Scale 2 along the axis that q takes x to: q is 90 degrees about z.
    TsgQuaternionf q;
    q.FromAxisAngle(TsgMath::HALF_PI, {0, 0, 1});
    TsgMatrix4f m = TsgMatrix4f::Identity();
    m(0, 3) = 5;
    // The scale must leave the translation 5 alone, since it sits in the x row and the stretch is
    // along y.
    m.ScaleAlongAxes(q, {2, 1, 1});
    // R^-1 diag(2,1,1) R scales along R^-1 x = -y.
    const TsgMatrix4f expected(1, 0, 0, 5, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    expectMatrixNear(m, expected, 1e-6f);

    TsgMatrix4f scale;
    scale.FromScale({2, 3, 4});
    expectMatrixNear(scale, TsgMatrix4f(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), 0);
}

TEST(TsgQuaternionfOps, MatrixRoundTripOnEveryBranch)
{
    // Angles near PI about each axis push the largest diagonal entry to
    // every index; a small angle takes the positive-trace branch.
    const struct {
        // The trace of a rotation is 1 + 2 cos(angle): about 2.84 at 0.4 and -0.98 at 3.0, which
        // is what separates the branches.
        float fAngle;
        TsgVector3f axis;
    } aRotations[] = {
        {0.4f, unit(1, 2, 3)},
        {3.0f, unit(1, 0.1f, 0.2f)},
        {3.0f, unit(0.1f, 1, 0.2f)},
        {3.0f, unit(0.2f, 0.1f, 1)},
    };
    for (const auto& r : aRotations) {
        TsgQuaternionf q;
        q.FromAxisAngle(r.fAngle, r.axis);
        TsgQuaternionf back;
        back.FromRotationMatrix(q.ToRotationMatrix());
        // The matrix is the same for q and -q, so the sign cannot be recovered from it; flip to
        // the side q is on before comparing components.
        if (back.Dot(q) < 0) {
            back = -back;
        }
        expectQuatNear(back, q, 1e-5f);
    }
}

TEST(TsgQuaternionfOps, ProductComposesRotations)
{
    TsgQuaternionf p;
    p.FromAxisAngle(0.8f, unit(1, 1, 0));
    TsgQuaternionf q;
    q.FromAxisAngle(-1.3f, unit(0, 1, 2));
    // The quaternion product follows the matrix order: in p * q, q turns the vector first.
    expectMatrixNear((p * q).ToRotationMatrix(), p.ToRotationMatrix() * q.ToRotationMatrix(), 1e-5f);
    expectQuatNear(p * p.Inverse(), {1, 0, 0, 0}, 1e-6f);
}

TEST(TsgQuaternionfOps, ExpUndoesLogAndSlerpHitsItsEnds)
{
    TsgQuaternionf q;
    q.FromAxisAngle(1.2f, unit(3, -1, 2));
    expectQuatNear(q.Log().Exp(), q, 1e-6f);
    const TsgQuaternionf log = q.Log();
    EXPECT_EQ(log.w, 0);
    // The logarithm of a unit quaternion holds the axis times half the angle, here 1.2 / 2 = 0.6,
    // with w zero.
    EXPECT_NEAR(TsgVector3f(log.x, log.y, log.z).Length(), 0.6f, 1e-6f);

    TsgQuaternionf p;
    p.FromAxisAngle(0.2f, unit(0, 0, 1));
    TsgQuaternionf r;
    expectQuatNear(r.Slerp(p, q, 0), p, 1e-6f);
    expectQuatNear(r.Slerp(p, q, 1), q, 1e-6f);
    // The midpoint is the normalised sum for unit inputs.
    r.Slerp(p, q, 0.5f);
    TsgQuaternionf sum = p + q;
    sum = sum * (1.0f / std::sqrt(sum.Dot(sum)));
    expectQuatNear(r, sum, 1e-6f);
    // The output may be one of the inputs.
    TsgQuaternionf alias = p;
    alias.Slerp(alias, q, 0.5f);
    expectQuatNear(alias, sum, 1e-6f);
}

TEST(TsgQuaternionfOps, ExtraSpinsAndSquad)
{
    TsgQuaternionf p;
    p.FromAxisAngle(0.3f, unit(1, 0, 0));
    TsgQuaternionf q;
    q.FromAxisAngle(1.1f, unit(0, 1, 1));
    TsgQuaternionf a, b;
    for (float t : {0.0f, 0.25f, 0.8f, 1.0f}) {
        // Zero extra spins must reduce to the plain slerp, ends included.
        expectQuatNear(a.SlerpExtraSpins(p, q, t, 0), b.Slerp(p, q, t), 1e-6f);
    }
    // With spins the result runs along the great circle through p and q at
    // angle t * a + PI * spins * t from p.
    const float fArc = std::acos(p.Dot(q));
    for (int iSpins : {1, 2}) {
        for (float t : {0.25f, 0.5f, 0.9f}) {
            SCOPED_TRACE(testing::Message() << "spins " << iSpins << " t " << t);
            a.SlerpExtraSpins(p, q, t, iSpins);
            // For one spin at t = 0.5 the arc of about 0.568 gives 0.284 + 1.571 = 1.855, so the
            // dot product with p is about -0.28.
            const float fTheta = t * fArc + TsgMath::PI * iSpins * t;
            EXPECT_NEAR(a.Dot(a), 1, 1e-5f);
            EXPECT_NEAR(a.Dot(p), std::cos(fTheta), 1e-5f);
            EXPECT_NEAR(a.Dot(q), std::cos(fArc - fTheta), 1e-5f);
        }
    }
    // One spin adds PI on the quaternion sphere, which ends at -q: the same rotation as q with the
    // opposite sign.
    expectQuatNear(a.SlerpExtraSpins(p, q, 1.0f, 1), -q, 1e-5f);

    TsgQuaternionf a0, a1;
    a0.FromAxisAngle(0.5f, unit(1, 1, 1));
    a1.FromAxisAngle(0.9f, unit(1, -1, 0));
    TsgQuaternionf s;
    // At both ends the weight of the inner slerp is zero, so a0 and a1 must have no influence.
    expectQuatNear(s.Squad(0, p, a0, a1, q, 0), p, 1e-6f);
    expectQuatNear(s.Squad(1, p, a0, a1, q, 0), q, 1e-6f);
    // At t = 0.5 it is the midpoint between the two inner slerps.
    TsgQuaternionf outer, inner, mid;
    outer.Slerp(p, q, 0.5f);
    inner.Slerp(a0, a1, 0.5f);
    // The blend weight is 2t(1 - t), which is 0.5 at t = 0.5.
    mid.Slerp(outer, inner, 0.5f);
    expectQuatNear(s.Squad(0.5f, p, a0, a1, q, 0), mid, 1e-6f);
}
