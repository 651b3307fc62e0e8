/*
 * Pins down what the vector, quaternion and matrix types return for awkward inputs, such as zero
 * divisors, opposite quaternions, Euler poles and tiny determinants. Each table row pairs a
 * lambda, which flattens its result into a list of floats, with the expected list and a tolerance.
 * One loop runs the rows and compares component by component, while the helpers before the table
 * do the flattening.
 */
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/tsg_math.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_matrix4f.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/math/tsg_vector3f.h"

namespace {

using Floats = std::vector<float>;

// The computation is stored as a function so that it runs inside the loop, under the trace that
// names its row. A tolerance of 0 demands equal values.
struct EdgeCase {
    std::string sName;
    std::function<Floats()> compute;
    Floats aExpected;
    float fTolerance;
};

// The scalar comes first, in the order of the TsgQuaternionf constructor, so expected lists read
// like constructor arguments.
Floats quat(const TsgQuaternionf& q) { return {q.w, q.x, q.y, q.z}; }

Floats matrix(const TsgMatrix4f& m) { return Floats(std::begin(m.m), std::end(m.m)); }

// Rz(z) Ry(y) Rx(x) with m20 forced to the given pole value, as a rotation
// by exactly +-HALF_PI about y would have it.
TsgMatrix3f eulerAtPole(float fZ, float fM20)
{
    TsgMatrix3f rz;
    rz.FromAxisAngle({0, 0, 1}, fZ);
    // Written out by hand so that the cosine entries are exactly 0; a rotation computed from a
    // rounded angle need not give that. An fM20 of -1 means sin(y) = 1, a turn of +HALF_PI.
    TsgMatrix3f ry(0, 0, -fM20, 0, 1, 0, fM20, 0, 0);
    return rz * ry;
}

Floats euler(const TsgMatrix3f& m)
{
    // No row expects -9, so an output that was left unwritten shows up as a failure.
    float z = -9, y = -9, x = -9;
    // At a pole, z and x turn about the same line and cannot be told apart. The rows expect false
    // there, with x reported as 0 and z carrying the whole turn.
    const bool bUnique = m.ToEulerAnglesZYX(z, y, x);
    return {z, y, x, bUnique ? 1.0f : 0.0f};
}

Floats axisAngle(const TsgQuaternionf& q)
{
    float fAngle = -9;
    TsgVector3f axis(-9, -9, -9);
    q.ToAxisAngle(fAngle, axis);
    return {fAngle, axis.x, axis.y, axis.z};
}

Floats slerp(const TsgQuaternionf& p, const TsgQuaternionf& q, float t)
{
    TsgQuaternionf r(-9, -9, -9, -9);
    return quat(r.Slerp(p, q, t));
}

// Four squares of 0.25 add up to exactly 1, so this is a unit quaternion without rounding and some
// slerp rows can use tolerance 0.
const TsgQuaternionf kP(0.5f, 0.5f, 0.5f, 0.5f);
const float kSqrt3Half = std::sqrt(3.0f) * 0.5f;
// -p turned by 2e-4 about x: 1e-4 short of the half circle from p, where
// the dot product is -1 in floats.
const TsgQuaternionf kNearlyOpposite = TsgQuaternionf(std::cos(1e-4f), std::sin(1e-4f), 0, 0) * -kP;

// The length of q and its dot product with p.
Floats lengthAndDot(const Floats& q, const TsgQuaternionf& p)
{
    // Between p and -p the direction of the path is free, so the components cannot be fixed.
    // Length and dot product can: a quarter of the way is 45 degrees, with cosine sqrt(0.5), and
    // halfway is 90 degrees, with cosine 0.
    return {std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]),
            q[0] * p.w + q[1] * p.x + q[2] * p.y + q[3] * p.z};
}

} // namespace

TEST(TsgMathEdgeCases, Table)
{
    // The determinant is 0.01^4 = 1e-8. Inverse treats that as singular and answers zeros, while
    // invertMatrix4 still divides and gives 100 on the diagonal.
    const TsgMatrix4f tiny(0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f);
    // Some expectations are conventions rather than mathematics. Dividing by 0 gives FLT_MAX in
    // each component, even for -2 and 0. A scalar part just outside -1 to 1, where an arc cosine
    // is undefined, counts as the nearest limit and gives the angle 0 or a full turn.
    const std::vector<EdgeCase> aCases = {
        {"vector / 0", [] { TsgVector3f v = TsgVector3f(1, -2, 0) / 0.0f; return Floats{v.x, v.y, v.z}; },
         {FLT_MAX, FLT_MAX, FLT_MAX}, 0},
        {"vector /= 0", [] { TsgVector3f v(1, 2, 3); v /= 0.0f; return Floats{v.x, v.y, v.z}; },
         {FLT_MAX, FLT_MAX, FLT_MAX}, 0},
        {"vector / 4", [] { TsgVector3f v = TsgVector3f(1, -2, 8) / 4.0f; return Floats{v.x, v.y, v.z}; },
         {0.25f, -0.5f, 2.0f}, 0},
        {"normalise zero", [] { TsgVector3f v; float l = v.Normalize(); return Floats{v.x, v.y, v.z, l}; },
         {0, 0, 0, 0}, 0},
        {"normalise below epsilon zeroes", [] { TsgVector3f v(1e-8f, 0, 0); float l = v.Normalize(); return Floats{v.x, v.y, v.z, l}; },
         {0, 0, 0, 0}, 0},
        {"normalise (3, 4, 0)", [] { TsgVector3f v(3, 4, 0); float l = v.Normalize(); return Floats{v.x, v.y, v.z, l}; },
         {0.6f, 0.8f, 0, 5}, 1e-6f},
        {"normalise length 0.5 with tolerance 1 leaves it", [] { TsgVector3f v(0.3f, 0.4f, 0); float l = v.Normalize(1.0f); return Floats{v.x, v.y, v.z, l}; },
         {0.3f, 0.4f, 0, 0}, 0},
        {"normalise length 5 with tolerance 1", [] { TsgVector3f v(0, 3, 4); float l = v.Normalize(1.0f); return Floats{v.x, v.y, v.z, l}; },
         {0, 0.6f, 0.8f, 5}, 1e-6f},
        {"unit cross of parallel vectors", [] { TsgVector3f v = TsgVector3f(1, 2, 3).UnitCross({2, 4, 6}); return Floats{v.x, v.y, v.z}; },
         {0, 0, 0}, 0},
        {"axis-angle of identity", [] { return axisAngle({1, 0, 0, 0}); }, {0, 1, 0, 0}, 0},
        {"axis-angle of -identity", [] { return axisAngle({-1, 0, 0, 0}); }, {0, 1, 0, 0}, 0},
        {"axis-angle with w above 1", [] { return axisAngle({1.0000001f, 0, 1e-3f, 0}); }, {0, 0, 1, 0}, 0},
        {"axis-angle with w below -1", [] { return axisAngle({-1.0000001f, 0, 0, 1e-3f}); }, {2 * TsgMath::PI, 0, 0, 1}, 0},
        {"axis-angle half turn about z", [] { return axisAngle({0, 0, 0, 2}); }, {TsgMath::PI, 0, 0, 1}, 1e-6f},
        {"slerp p to -p at 0", [] { return slerp(kP, -kP, 0); }, quat(kP), 0},
        {"slerp p to -p at 1 ends at -p", [] { return slerp(kP, -kP, 1); }, quat(-kP), 1e-7f},
        {"slerp p to -p at 0.5 is a unit at right angles to p", [] { return lengthAndDot(slerp(kP, -kP, 0.5f), kP); },
         {1, 0}, 1e-6f},
        {"slerp p to -p at 0.25 is an eighth of a turn from p", [] { return lengthAndDot(slerp(kP, -kP, 0.25f), kP); },
         {1, std::sqrt(0.5f)}, 1e-6f},
        {"slerp to nearly -p at 0.5 is a unit halfway round",
         [] { return lengthAndDot(slerp(kP, kNearlyOpposite, 0.5f), kP); }, {1, std::sin(5e-5f)}, 1e-6f},
        {"slerp to nearly -p at 1 ends at it", [] { return slerp(kP, kNearlyOpposite, 1); }, quat(kNearlyOpposite),
         1e-6f},
        {"slerp keeps the long arc", [] { return slerp({1, 0, 0, 0}, {-0.5f, kSqrt3Half, 0, 0}, 0.5f); },
         {0.5f, kSqrt3Half, 0, 0}, 1e-6f},
        {"slerp equal quaternions at 0.3", [] { return slerp(kP, kP, 0.3f); }, quat(kP), 0},
        {"slerp equal quaternions at 1", [] { return slerp(kP, kP, 1.0f); }, quat(kP), 0},
        {"slerp equal quaternions at 7", [] { return slerp(kP, kP, 7.0f); }, quat(kP), 0},
        {"euler at m20 = -1", [] { return euler(eulerAtPole(0.3f, -1)); }, {0.3f, TsgMath::HALF_PI, 0, 0}, 1e-6f},
        {"euler at m20 = 1", [] { return euler(eulerAtPole(0.3f, 1)); }, {0.3f, -TsgMath::HALF_PI, 0, 0}, 1e-6f},
        {"euler of Rz Ry Rx", [] {
             // Away from the poles the three angles must come back as given, with the flag set.
             TsgMatrix3f rz, ry, rx;
             rz.FromAxisAngle({0, 0, 1}, 0.3f);
             ry.FromAxisAngle({0, 1, 0}, -0.2f);
             rx.FromAxisAngle({1, 0, 0}, 0.1f);
             return euler(rz * ry * rx);
         },
         {0.3f, -0.2f, 0.1f, 1}, 1e-6f},
        {"Inverse at determinant 1e-8 is zero", [&] { return matrix(tiny.Inverse()); }, Floats(16, 0.0f), 0},
        {"invertMatrix4 at determinant 1e-8", [&] { TsgMatrix4f r; invertMatrix4(tiny, r); return matrix(r); },
         matrix({100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100}), 1e-3f},
        {"TransformPoint affine", [] {
             // The bottom row 0 0 0 1 keeps the homogeneous coordinate at 1, so the results are
             // plain row sums: 1 - 2 + 6 + 4 = 9 for x.
             TsgMatrix4f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1);
             TsgVector3f p = m.TransformPoint({1, -1, 2});
             return Floats{p.x, p.y, p.z};
         },
         {1 - 2 + 6 + 4, 5 - 6 + 14 + 8, 9 - 10 + 22 + 12}, 0},
        {"TransformPoint projective", [] {
             // The bottom row makes the homogeneous coordinate z + 1 = 2, and dividing (2, 4, 1)
             // by it gives (1, 2, 0.5).
             TsgMatrix4f m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1);
             TsgVector3f p = m.TransformPoint({2, 4, 1});
             return Floats{p.x, p.y, p.z};
         },
         {1, 2, 0.5f}, 0},
        {"quaternion of diag(1, -1, -1)", [] {
             // The trace is -1, so w is 0 and the other components cannot be found by dividing by
             // it. This row and the next two each make a different diagonal entry the largest.
             TsgQuaternionf q;
             return quat(q.FromRotationMatrix({1, 0, 0, 0, -1, 0, 0, 0, -1}));
         },
         {0, 1, 0, 0}, 0},
        {"quaternion of diag(-1, 1, -1)", [] {
             TsgQuaternionf q;
             return quat(q.FromRotationMatrix({-1, 0, 0, 0, 1, 0, 0, 0, -1}));
         },
         {0, 0, 1, 0}, 0},
        {"quaternion of diag(-1, -1, 1)", [] {
             TsgQuaternionf q;
             return quat(q.FromRotationMatrix({-1, 0, 0, 0, -1, 0, 0, 0, 1}));
         },
         {0, 0, 0, 1}, 0},
        {"zero quaternion is the identity rotation", [] {
             TsgMatrix3f m = TsgQuaternionf().ToRotationMatrix();
             return Floats(std::begin(m.m), std::end(m.m));
         },
         {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0},
        {"inverse of the zero quaternion", [] { return quat(TsgQuaternionf().Inverse()); }, {0, 0, 0, 0}, 0},
        {"inverse of (2, 0, 0, 0)", [] { return quat(TsgQuaternionf(2, 0, 2, 0).Inverse()); }, {0.25f, 0, -0.25f, 0}, 0},
        {"log of a unit w", [] { return quat(TsgQuaternionf(1, 0.5f, 0, 0).Log()); }, {0, 0.5f, 0, 0}, 0},
        {"exp of a zero vector", [] { return quat(TsgQuaternionf(5, 0, 0, 0).Exp()); }, {1, 0, 0, 0}, 0},
    };

    for (const EdgeCase& c : aCases) {
        SCOPED_TRACE(c.sName);
        const Floats aActual = c.compute();
        // Fatal, because the loop below indexes both lists by the size of the first. A mismatch
        // therefore ends the test, and later rows do not run.
        ASSERT_EQ(aActual.size(), c.aExpected.size());
        for (size_t i = 0; i < aActual.size(); ++i) {
            EXPECT_NEAR(aActual[i], c.aExpected[i], c.fTolerance) << "component " << i;
        }
    }
}
