/*
 * Checks that an affine matrix splits into translation, sign, rotation and a stretch along turned
 * axes, and that these parts multiply back to the input. Small builders make the input matrices,
 * decomposeAffine fills a TsgDecomposition, and recompose turns the parts into a matrix again for
 * an entry-by-entry comparison. Further tests call the helper routines directly: polar factors,
 * the spectral split, the step that relabels stretch axes, norms, the adjoint and reflectors.
 * Where a result is not unique, the checks use properties such as orthogonality or the product
 * instead of fixed values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/tsg_affine_decomposition.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_quaternionf.h"

namespace {

TsgMatrix4f rotation(float fRadians, TsgVector3f vAxis)
{
    // The axis is a by-value copy normalised here, so callers can pass any non-zero direction,
    // such as {1, 2, 3}.
    vAxis.Normalize();
    TsgMatrix3f r;
    r.FromAxisAngle(vAxis, fRadians);
    TsgMatrix4f m;
    return m.FromMatrix3(r);
}

TsgMatrix4f scale(float x, float y, float z)
{
    TsgMatrix4f m;
    return m.FromScale({x, y, z});
}

TsgMatrix4f translation(float x, float y, float z)
{
    // The identity supplies the bottom row 0 0 0 1. The offset goes into the last column, so
    // matrices act on column vectors and translation * linear applies the linear part first.
    TsgMatrix4f m = TsgMatrix4f::Identity();
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

// The 4x4 rotation of a unit quaternion stored x, y, z, w.
TsgMatrix4f rotationOf(const TsgDecompQuat& q)
{
    TsgMatrix4f m;
    // TsgQuaternionf takes the scalar first while TsgDecompQuat keeps it last, hence the reordered
    // arguments.
    return m.FromMatrix3(TsgQuaternionf(q.w, q.x, q.y, q.z).ToRotationMatrix());
}

// T F R U K U^T, the product the parts describe.
TsgMatrix4f recompose(const TsgDecomposition& parts)
{
    // U K U^T turns into the stretch axes, scales there and turns back. The transpose serves as
    // the inverse because U is a rotation.
    const TsgMatrix4f mU = rotationOf(parts.m_qStretchRotation);
    TsgMatrix4f mLinear = rotationOf(parts.m_qRotation) * mU *
                          scale(parts.m_qStretch.x, parts.m_qStretch.y, parts.m_qStretch.z) * mU.Transpose();
    // The sign goes into the 3x3 block alone. Multiplying all 16 entries would also flip the
    // corner, which has to stay 1 for the matrix to remain affine.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            mLinear(i, j) *= parts.m_fSign;
        }
    }
    return translation(parts.m_qTranslation.x, parts.m_qTranslation.y, parts.m_qTranslation.z) * mLinear;
}

float norm(const TsgDecompQuat& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

// Compares all 16 entries, the bottom row included, with an absolute tolerance. A tolerance of 0
// asks for equal values.
void expectMatrixNear(const TsgMatrix4f& m, const TsgMatrix4f& expected, float fTolerance, const std::string& sWhat)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.m[i], expected.m[i], fTolerance) << sWhat << ", entry " << i;
    }
}

// An input with the sign of the determinant of its 3x3 block. For example, scale(2, -3, 1) has
// determinant -6, so fSign is -1.
struct KnownTransform {
    const char* sName;
    TsgMatrix4f mMatrix;
    float fSign;
};

std::vector<KnownTransform> knownTransforms()
{
    // Used on both sides of scale(1, 2, 5) in the last case, so that the stretch acts along axes
    // that are not the coordinate axes and the stretch rotation has real work to do.
    const TsgMatrix4f mAxes = rotation(0.7f, {1, 2, 3});
    return {
        {"identity", TsgMatrix4f::Identity(), 1.0f},
        {"pure translation", translation(4, -5, 6), 1.0f},
        {"rotation", rotation(1.1f, {-1, 0.5f, 2}), 1.0f},
        {"half turn", rotation(3.14159265f, {0, 1, 0}), 1.0f},
        {"uniform scale", translation(1, 1, 1) * scale(2.5f, 2.5f, 2.5f) * rotation(0.4f, {0, 0, 1}), 1.0f},
        {"non-uniform scale", translation(1, 2, 3) * scale(2, 3, 4), 1.0f},
        {"two equal factors", rotation(0.9f, {1, 1, 0}) * scale(3, 1, 3), 1.0f},
        {"mirror", scale(-1, 1, 1), -1.0f},
        {"rotated reflection", translation(0, 2, 0) * rotation(0.6f, {0, 1, 1}) * scale(2, -3, 1), -1.0f},
        {"stretch along rotated axes",
         translation(-1, 0, 7) * rotation(-0.8f, {3, -1, 2}) * mAxes * scale(1, 2, 5) * mAxes.Transpose(), 1.0f},
    };
}

TEST(TsgAffineDecomposition, KnownTransformsRecomposeToTheOriginal)
{
    for (const KnownTransform& known : knownTransforms()) {
        TsgDecomposition parts;
        decomposeAffine(known.mMatrix, parts);
        EXPECT_EQ(parts.m_fSign, known.fSign) << known.sName;
        // A reflection has no quaternion. With the sign split off, even the mirrored inputs must
        // leave a rotation with a unit quaternion.
        EXPECT_NEAR(norm(parts.m_qRotation), 1.0f, 1e-5f) << known.sName << ": a proper rotation";
        EXPECT_NEAR(norm(parts.m_qStretchRotation), 1.0f, 1e-5f) << known.sName;
        EXPECT_EQ(parts.m_qTranslation.w, 0.0f) << known.sName;
        EXPECT_EQ(parts.m_qStretch.w, 1.0f) << known.sName;
        // The product is compared rather than the parts, because the parts are not unique: with
        // equal factors such as 3, 1, 3 the axes may turn freely within the plane of the equal
        // pair.
        expectMatrixNear(recompose(parts), known.mMatrix, 2e-5f, known.sName);
    }
}

TEST(TsgAffineDecomposition, IdentityGivesIdentityParts)
{
    TsgDecomposition parts;
    // Starts at a value that the decomposition cannot validly give, so the 1 expected below proves
    // that the field was written.
    parts.m_fSign = 0.0f;
    decomposeAffine(TsgMatrix4f::Identity(), parts);
    const TsgDecompQuat* aq[] = {&parts.m_qRotation, &parts.m_qStretchRotation};
    for (const TsgDecompQuat* q : aq) {
        EXPECT_EQ(q->x, 0.0f);
        EXPECT_EQ(q->y, 0.0f);
        EXPECT_EQ(q->z, 0.0f);
        // Both 1 and -1 would describe the identity rotation; this asks for the positive form
        // exactly.
        EXPECT_EQ(q->w, 1.0f);
    }
    EXPECT_EQ(parts.m_qStretch.x, 1.0f);
    EXPECT_EQ(parts.m_qStretch.y, 1.0f);
    EXPECT_EQ(parts.m_qStretch.z, 1.0f);
    EXPECT_EQ(parts.m_qTranslation.x, 0.0f);
    EXPECT_EQ(parts.m_fSign, 1.0f);
}

TEST(TsgAffineDecomposition, AxisScaleKeepsItsAxesAndTranslation)
{
    TsgDecomposition parts;
    decomposeAffine(translation(1, 2, 3) * scale(2, 3, 4), parts);
    // q and -q are the same rotation, so only the magnitude of w is fixed.
    EXPECT_NEAR(std::fabs(parts.m_qRotation.w), 1.0f, 1e-6f) << "no rotation";
    EXPECT_NEAR(std::fabs(parts.m_qStretchRotation.w), 1.0f, 1e-6f) << "the axes closest to the identity";
    // The factors must stay in the order of the axes. Relabelled axes would describe the same
    // stretch but permute 2, 3 and 4.
    EXPECT_NEAR(parts.m_qStretch.x, 2.0f, 1e-5f);
    EXPECT_NEAR(parts.m_qStretch.y, 3.0f, 1e-5f);
    EXPECT_NEAR(parts.m_qStretch.z, 4.0f, 1e-5f);
    EXPECT_EQ(parts.m_qTranslation.x, 1.0f);
    EXPECT_EQ(parts.m_qTranslation.y, 2.0f);
    EXPECT_EQ(parts.m_qTranslation.z, 3.0f);
}

TEST(TsgAffineDecomposition, MirrorGivesNegativeSignAndAProperRotation)
{
    TsgDecomposition parts;
    decomposeAffine(scale(-1, 1, 1), parts);
    EXPECT_EQ(parts.m_fSign, -1.0f);
    // -diag(-1, 1, 1) is the half turn about x.
    EXPECT_NEAR(std::fabs(parts.m_qRotation.x), 1.0f, 1e-6f);
    // A half turn has w = cos(90 degrees) = 0, which leaves x to carry the whole unit length.
    EXPECT_NEAR(parts.m_qRotation.w, 0.0f, 1e-6f);
    // The minus sign is held by m_fSign, so the stretch along x is 1 and not -1.
    EXPECT_NEAR(parts.m_qStretch.x, 1.0f, 1e-6f);
}

TEST(TsgAffineDecomposition, QuaternionsAreStoredXYZW)
{
    // The half angle is 45 degrees, so sine and cosine are both 0.7071 and land in x and w. A
    // layout with the scalar first would put the second 0.7071 into y, which must be 0.
    TsgDecompMatrix mQuarterAboutX = TsgDecompMatrix::FromMatrix(rotation(1.5707964f, {1, 0, 0}));
    const TsgDecompQuat q = decompQuatFromMatrix(mQuarterAboutX);
    EXPECT_NEAR(q.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710677f, 1e-6f);

    // i j = k, and the conjugate keeps the scalar part last.
    const TsgDecompQuat k = decompQuatMul({1, 0, 0, 0}, {0, 1, 0, 0});
    EXPECT_EQ(k.z, 1.0f);
    EXPECT_EQ(k.x + k.y + k.w, 0.0f);
    const TsgDecompQuat c = decompQuatConj({1, 2, 3, 4});
    EXPECT_EQ(c.x, -1.0f);
    EXPECT_EQ(c.w, 4.0f);
}

TEST(TsgAffineDecomposition, HomogeneousScaleOfTheCornerIsDividedOut)
{
    // (4 R, corner 4) is the rotation R in homogeneous form; both branches
    // of the conversion (trace above and below 0) must see through it.
    const float afAngles[] = {0.5f, 2.5f};
    for (float fAngle : afAngles) {
        // The trace of the 3x3 block is 1 + 2 cos(angle): about 2.76 for 0.5 and -0.60 for 2.5.
        TsgDecompMatrix m = TsgDecompMatrix::FromMatrix(rotation(fAngle, {1, 3, -2}));
        const TsgDecompQuat qPlain = decompQuatFromMatrix(m);
        // The corner has to be scaled along with the block. Scaling the block alone would describe
        // a rotation with a stretch of 4 instead of the same rotation.
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                m[i][j] *= 4.0f;
            }
        }
        const TsgDecompQuat qScaled = decompQuatFromMatrix(m);
        EXPECT_NEAR(qScaled.x, qPlain.x, 1e-6f) << fAngle;
        EXPECT_NEAR(qScaled.y, qPlain.y, 1e-6f) << fAngle;
        EXPECT_NEAR(qScaled.z, qPlain.z, 1e-6f) << fAngle;
        EXPECT_NEAR(qScaled.w, qPlain.w, 1e-6f) << fAngle;
        EXPECT_NEAR(norm(qPlain), 1.0f, 1e-6f);
    }
}

// Q orthogonal, H symmetric with no negative eigenvalue, Q H = M. An
// exactly singular input answers the determinant 0.
void expectPolarFactors(const TsgMatrix4f& m, bool bExactlySingular, const std::string& sWhat)
{
    TsgDecompMatrix mQ;
    TsgDecompMatrix mH;
    const float fDet = polarDecompose(TsgDecompMatrix::FromMatrix(m), mQ, mH);
    if (bExactlySingular) {
        EXPECT_EQ(fDet, 0.0f) << sWhat;
    }
    const TsgMatrix4f q = mQ.ToMatrix();
    expectMatrixNear(q * q.Transpose(), TsgMatrix4f::Identity(), 1e-5f, sWhat + ": Q is orthogonal");
    expectMatrixNear(q * mH.ToMatrix(), m, 1e-4f, sWhat + ": M = Q H");
    TsgDecompMatrix mU;
    // The factors of the spectral split are the eigenvalues of H. Singular inputs have eigenvalues
    // of 0, which rounding can push slightly negative, hence the small allowance below.
    const TsgDecompQuat k = spectralDecompose(mH, mU);
    EXPECT_GE(k.x, -1e-4f) << sWhat;
    EXPECT_GE(k.y, -1e-4f) << sWhat;
    EXPECT_GE(k.z, -1e-4f) << sWhat;
}

// Puts a b^T into the 3x3 block. Each column is a multiple of a, so the block has rank one unless
// a or b is zero.
TsgMatrix4f outer(TsgVector3f a, TsgVector3f b)
{
    // Only the corner and border of the identity survive; the loops overwrite the whole 3x3 block.
    TsgMatrix4f m = TsgMatrix4f::Identity();
    const float af[3] = {a.x, a.y, a.z};
    const float bf[3] = {b.x, b.y, b.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m(i, j) = af[i] * bf[j];
        }
    }
    return m;
}

TEST(TsgAffineDecomposition, RankDeficientMatricesEndThroughTheRankCases)
{
    // Columns c0, c1 and c0 + c1: rank 2 without a zero entry.
    TsgMatrix4f mDependent = TsgMatrix4f::Identity();
    // The third column becomes (-2, 2.5, 1). These small binary fractions add and multiply without
    // rounding, so the determinant can come out as exactly 0.
    const float afC0[3] = {1, 2, -1};
    const float afC1[3] = {-3, 0.5f, 2};
    for (int i = 0; i < 3; ++i) {
        mDependent(i, 0) = afC0[i];
        mDependent(i, 1) = afC1[i];
        mDependent(i, 2) = afC0[i] + afC1[i];
    }
    const struct {
        const char* sName;
        TsgMatrix4f m;
        // True where the block is singular without any rounding, for example through a column of
        // zeros. The case with a rotation on both sides is the exception: rounding may leave it a
        // tiny determinant, so an exact 0 is not demanded.
        bool bExact;
    } aCases[] = {
        {"projection", rotation(0.5f, {0, 0, 1}) * scale(2, 1, 0), true},
        {"mirrored projection", scale(-1, 1, 0), true},
        {"turned mirrored projection", rotation(2.0f, {1, 2, 2}) * scale(2, -1, 0) * rotation(0.7f, {0, 1, 0}),
         false},
        {"dependent columns", mDependent, true},
        {"rank one", outer({2, 3, 4}, {1, 2, 3}), true},
        {"negated rank one", outer({-2, 3, 4}, {1, -2, 3}), true},
        {"rank one on an axis", outer({0, 0, -3}, {0, 0, 1}), true},
        {"zero", scale(0, 0, 0), true},
    };
    for (const auto& c : aCases) {
        expectPolarFactors(c.m, c.bExact, c.sName);
        TsgDecomposition parts;
        // Just finiteness is asked for here, because a singular matrix leaves the rotation partly
        // undetermined. A division by a zero length or determinant would show up as an infinity or
        // NaN.
        decomposeAffine(c.m, parts);
        const float af[] = {parts.m_qRotation.x, parts.m_qRotation.w, parts.m_qStretchRotation.w,
                            parts.m_qStretch.x, parts.m_qStretch.y, parts.m_qStretch.z};
        for (float f : af) {
            EXPECT_TRUE(std::isfinite(f)) << c.sName;
        }
    }

    // The rank-one step works on the matrix it is given even when the
    // result goes into the same matrix.
    TsgDecompMatrix mSame = TsgDecompMatrix::FromMatrix(outer({2, 3, 4}, {1, 2, 3}));
    TsgDecompMatrix mApart;
    // The separate result must be computed first, since the next call overwrites its own input.
    decompRankOne(mSame, mApart);
    decompRankOne(mSame, mSame);
    expectMatrixNear(mSame.ToMatrix(), mApart.ToMatrix(), 0.0f, "in place");
}

TEST(TsgAffineDecomposition, UniformStretchSnugglesToTheIdentity)
{
    TsgDecompQuat q = decompQuatFromMatrix(TsgDecompMatrix::FromMatrix(rotation(1.3f, {2, -1, 1})));
    TsgDecompQuat k{2.0f, 2.0f, 2.0f, 1.0f};
    const TsgDecompQuat p = snuggleRotation(q, k);
    // Equal factors make the stretch 2 I, which is the same along any axes. The best correction is
    // therefore the conjugate of q, which brings q p to the identity.
    EXPECT_EQ(p.x, -q.x);
    EXPECT_EQ(p.w, q.w);
    const TsgDecompQuat u = decompQuatMul(q, p);
    EXPECT_NEAR(std::fabs(u.w), 1.0f, 1e-6f);
    EXPECT_EQ(k.x, 2.0f);
    EXPECT_EQ(k.z, 2.0f);
}

// The 24 turns that map the coordinate axes onto each other.
std::vector<TsgDecompQuat> axisPermutingTurns()
{
    std::vector<TsgDecompQuat> aTurns;
    const int aiPerm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& perm : aiPerm) {
        // Six permutations times eight sign patterns give 48 matrices, of which half have
        // determinant 1, leaving 24.
        for (int iSigns = 0; iSigns < 8; ++iSigns) {
            TsgDecompMatrix m = TsgDecompMatrix::Identity();
            for (int i = 0; i < 3; ++i) {
                // Clears the diagonal of the identity but keeps its corner at 1, which the
                // quaternion conversion uses as the homogeneous scale.
                m[i][i] = 0.0f;
            }
            for (int i = 0; i < 3; ++i) {
                // Bit i of iSigns negates row i: iSigns = 5 is binary 101 and negates rows 0 and
                // 2.
                m[i][perm[i]] = (iSigns >> i & 1) != 0 ? -1.0f : 1.0f;
            }
            const float fDet = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            // Matrices of determinant -1 are reflections, which a quaternion cannot represent.
            if (fDet > 0.0f) {
                aTurns.push_back(decompQuatFromMatrix(m));
            }
        }
    }
    return aTurns;
}

// This matrix stays the same when axes and factors are permuted together, so it tells whether a
// relabelling kept the stretch.
TsgMatrix4f stretchMatrix(const TsgDecompQuat& u, const TsgDecompQuat& k)
{
    const TsgMatrix4f mU = rotationOf(u);
    return mU * scale(k.x, k.y, k.z) * mU.Transpose();
}

TEST(TsgAffineDecomposition, SnugglePicksTheStretchRotationClosestToTheIdentity)
{
    const std::vector<TsgDecompQuat> aTurns = axisPermutingTurns();
    // Fatal on purpose: the search for the best turn below means nothing if the set is incomplete.
    ASSERT_EQ(aTurns.size(), 24u);
    const TsgVector3f aAxes[] = {{0, 0, 1},     {1, 0, 0}, {0, 1, 0},     {1, 1, 1}, {-1, 1, 1},
                                 {1, -2, 0.5f}, {3, 0, 1}, {0.2f, 1, -1}, {1, 1, 0}, {-2, -1, 3}};
    // Holds quarter and third turns among others. A third turn about {1, 1, 1} carries the
    // coordinate axes onto each other, so a relabelling can undo it completely.
    const float afAngles[] = {0.3f, 1.5707964f, 2.0943952f, -2.0943952f, 2.9f, 4.0f, -1.1f};
    // All factors different, and each pair equal.
    const TsgDecompQuat aFactors[] = {{1, 2, 3, 1}, {4, 1, 2, 1}, {3, 3, 1, 1}, {2, 7, 2, 1}, {6, 1, 1, 1}};
    for (const TsgVector3f& vAxis : aAxes) {
        for (float fAngle : afAngles) {
            for (const TsgDecompQuat& kStart : aFactors) {
                const TsgDecompQuat q = decompQuatFromMatrix(TsgDecompMatrix::FromMatrix(rotation(fAngle, vAxis)));
                // snuggleRotation reorders the factors in place, so it works on a copy and kStart
                // stays available for the comparison.
                TsgDecompQuat k = kStart;
                const TsgDecompQuat p = snuggleRotation(q, k);
                const TsgDecompQuat u = decompQuatMul(q, p);
                const std::string sWhat = "angle " + std::to_string(fAngle) + ", axis " + std::to_string(vAxis.x) +
                                          " " + std::to_string(vAxis.y) + " " + std::to_string(vAxis.z) +
                                          ", factors " + std::to_string(kStart.x) + " " + std::to_string(kStart.y) +
                                          " " + std::to_string(kStart.z);
                EXPECT_NEAR(norm(u), 1.0f, 1e-5f) << sWhat;
                expectMatrixNear(stretchMatrix(u, k), stretchMatrix(q, kStart), 1e-4f, sWhat + ": the same stretch");
                float fBest = 0.0f;
                for (const TsgDecompQuat& g : aTurns) {
                    // |w| is the cosine of half the turning angle, so the largest value marks the
                    // rotation closest to the identity.
                    fBest = std::fmax(fBest, std::fabs(decompQuatMul(q, g).w));
                }
                // A lower bound and not an equality: with two equal factors the axes may also turn
                // freely in their plane, which can come closer than all 24 turns.
                EXPECT_GE(std::fabs(u.w), fBest - 1e-5f) << sWhat << ": no relabelling of the axes is closer";
            }
        }
    }
    // A quarter turn about z relabels the first two factors.
    TsgDecompQuat k{1, 2, 3, 1};
    // This turn carries the x axis onto y, so factor 1 acts along y and factor 2 along x. With the
    // axes relabelled to the identity the factors read 2, 1, 3.
    const TsgDecompQuat q = decompQuatFromMatrix(TsgDecompMatrix::FromMatrix(rotation(1.5707964f, {0, 0, 1})));
    // The call also rewrites k, so it has to come before the checks on k.
    const TsgDecompQuat u = decompQuatMul(q, snuggleRotation(q, k));
    EXPECT_NEAR(std::fabs(u.w), 1.0f, 1e-6f);
    EXPECT_NEAR(k.x, 2.0f, 1e-6f);
    EXPECT_NEAR(k.y, 1.0f, 1e-6f);
    EXPECT_NEAR(k.z, 3.0f, 1e-6f);
}

TEST(TsgAffineDecomposition, SpectralDecompositionOfASymmetricMatrix)
{
    const TsgMatrix4f mAxes = rotation(0.9f, {1, -1, 2});
    const TsgMatrix4f mS = mAxes * scale(1, 4, 9) * mAxes.Transpose();
    TsgDecompMatrix mU;
    const TsgDecompQuat k = spectralDecompose(TsgDecompMatrix::FromMatrix(mS), mU);
    EXPECT_EQ(k.w, 1.0f);
    const TsgMatrix4f u = mU.ToMatrix();
    expectMatrixNear(u * u.Transpose(), TsgMatrix4f::Identity(), 1e-5f, "U is orthogonal");
    expectMatrixNear(u * scale(k.x, k.y, k.z) * u.Transpose(), mS, 1e-4f, "S = U K U^T");
    // The order of the eigenvalues is left open, so their product is checked: 1 * 4 * 9 = 36.
    EXPECT_NEAR(k.x * k.y * k.z, 36.0f, 1e-3f);
}

TEST(TsgAffineDecomposition, InverseParts)
{
    for (const KnownTransform& known : knownTransforms()) {
        TsgDecomposition parts;
        decomposeAffine(known.mMatrix, parts);
        TsgDecomposition inverse;
        invertDecomposition(parts, inverse);
        // The sign is its own inverse, since 1 / -1 is -1.
        EXPECT_EQ(inverse.m_fSign, parts.m_fSign) << known.sName;
        expectMatrixNear(recompose(inverse) * known.mMatrix, TsgMatrix4f::Identity(), 5e-5f, known.sName);
        // Source and target are the same object here. An inversion that overwrote a part before
        // its last use would give a translation different from the separate result.
        invertDecomposition(parts, parts);
        EXPECT_EQ(parts.m_qTranslation.x, inverse.m_qTranslation.x) << known.sName << ": in place";
    }
    TsgDecomposition flat;
    // The factors 0, 2 and 4 are to become 0, 0.5 and 0.25; a plain reciprocal of the first would
    // be infinite.
    flat.m_qStretch = {0.0f, 2.0f, 4.0f, 1.0f};
    flat.m_qRotation = {0, 0, 0, 1};
    flat.m_qStretchRotation = {0, 0, 0, 1};
    TsgDecomposition inverse;
    invertDecomposition(flat, inverse);
    EXPECT_EQ(inverse.m_qStretch.x, 0.0f) << "a zero factor stays 0";
    EXPECT_EQ(inverse.m_qStretch.y, 0.5f);
    EXPECT_EQ(inverse.m_qStretch.z, 0.25f);
}

TEST(TsgAffineDecomposition, NormsMaxColumnAndAdjoint)
{
    TsgDecompMatrix m = TsgDecompMatrix::Identity();
    const float afRows[3][3] = {{1, -7, 2}, {0, 3, -1}, {4, 0.5f, 6}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m[i][j] = afRows[i][j];
        }
    }
    m[3][3] = 100.0f;  // outside the block: never counted
    EXPECT_EQ(decompNormOne(m), 10.5f) << "column sums 5, 10.5, 9";
    EXPECT_EQ(decompNormInf(m), 10.5f) << "row sums 10, 4, 10.5";
    // Both norms were 10.5 before. Now column 1 sums to 8 + 3 + 0.5 = 11.5 and row 0 to 1 + 8 + 2
    // = 11, so exchanging the two norms would be noticed.
    m[0][1] = -8.0f;
    EXPECT_EQ(decompNormOne(m), 11.5f);
    EXPECT_EQ(decompNormInf(m), 11.0f);
    EXPECT_EQ(decompNorm(m, true), decompNormOne(m));
    // The column is chosen by its largest absolute entry, here |-8| in column 1.
    EXPECT_EQ(decompMaxColumn(m), 1);
    m[2][2] = 8.0f;
    EXPECT_EQ(decompMaxColumn(m), 1) << "an equal entry later does not win";
    m[2][2] = -9.0f;
    EXPECT_EQ(decompMaxColumn(m), 2);
    // With no non-zero entry the answer is -1, which is not a column, so a caller has to test for
    // it before indexing.
    EXPECT_EQ(decompMaxColumn(TsgDecompMatrix()), -1);

    // M times the transpose of its adjoint transpose is det M times I.
    TsgDecompMatrix mAdjointT;
    decompAdjointTranspose(m, mAdjointT);
    const TsgMatrix4f mProduct = m.ToMatrix() * mAdjointT.ToMatrix().Transpose();
    // The rows are now (1, -8, 2), (0, 3, -1) and (4, 0.5, -9), with determinant -26.5 + 32 - 24 =
    // -18.5.
    const float fDet = mProduct(0, 0);
    EXPECT_NE(fDet, 0.0f);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(mProduct(i, j), i == j ? fDet : 0.0f, 1e-3f);
        }
    }
    TsgDecompMatrix mProductBlock;
    decompMatMul(m, mAdjointT, mProductBlock);
    EXPECT_EQ(mProductBlock[3][3], 0.0f) << "only the 3x3 blocks are multiplied";
}

TEST(TsgAffineDecomposition, ReflectorMapsTheVectorOntoTheZAxis)
{
    // The lengths are 5, 3 and 5. The last vector already lies on the z axis, where a reflector
    // built from the difference between a vector and its image could shrink to zero.
    const float afVectors[][3] = {{3, 0, 4}, {1, 2, -2}, {0, 0, -5}};
    for (const auto& v : afVectors) {
        float afU[3];
        decompReflector(v, afU);
        TsgDecompMatrix m;
        for (int i = 0; i < 3; ++i) {
            m[i][0] = v[i];
        }
        decompReflectColumns(m, afU);
        const float fLength = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        EXPECT_NEAR(m[0][0], 0.0f, 1e-5f);
        EXPECT_NEAR(m[1][0], 0.0f, 1e-5f);
        // The reflection may end on either side of the axis, so only the length is fixed: (3, 0,
        // 4) goes to (0, 0, 5) or (0, 0, -5).
        EXPECT_NEAR(std::fabs(m[2][0]), fLength, 1e-5f);

        // The same reflector must work from the right, with the vector now in row 1.
        TsgDecompMatrix mRows;
        for (int i = 0; i < 3; ++i) {
            mRows[1][i] = v[i];
        }
        decompReflectRows(mRows, afU);
        EXPECT_NEAR(mRows[1][0], 0.0f, 1e-5f);
        EXPECT_NEAR(mRows[1][1], 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(mRows[1][2]), fLength, 1e-5f);
    }
}

}  // namespace
