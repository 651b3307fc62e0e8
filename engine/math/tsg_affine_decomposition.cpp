/*
 * Splits an affine matrix into a translation, a sign, a rotation and a stretch along rotated axes,
 * and inverts such a split without going back to a matrix. decomposeAffine runs the stages in a
 * fixed order: polarDecompose separates the orthogonal factor from a symmetric stretch,
 * spectralDecompose finds the stretch's axes and factors, and snuggleRotation relabels those axes
 * so that their rotation is small. Matrices act on column vectors, with the translation in the
 * last column. The 3x3 helpers leave the fourth row and column alone, so Pad has to set them
 * before a matrix goes to decompQuatFromMatrix, which reads the corner entry. The functions share
 * no mutable state.
 */
#include "engine/math/tsg_affine_decomposition.h"

#include <cmath>

namespace {

// Relative to the iterate's one-norm, so the stopping point does not depend on the scale of the
// input.
constexpr float POLAR_TOLERANCE = 1.0e-6f;
// The iteration converges quadratically; the cap only stops input that
// never settles (non-finite entries) from looping for good.
constexpr int POLAR_MAX_ITERATIONS = 100;
constexpr double SQRTHALF = 0.7071067811865476;

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// out must not be a or b: out[0] is written before a[0] and b[0] are read for the other
// components.
void cross3(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

TsgDecompMatrix transposed3(const TsgDecompMatrix& mM)
{
    TsgDecompMatrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = mM[j][i];
        }
    }
    return r;
}

void column3(const TsgDecompMatrix& mM, int iColumn, float afOut[3])
{
    afOut[0] = mM[0][iColumn];
    afOut[1] = mM[1][iColumn];
    afOut[2] = mM[2][iColumn];
}

void swapEntries(float* af, int i, int j)
{
    const float f = af[i];
    af[i] = af[j];
    af[j] = f;
}

// bForward: (k0, k1, k2) becomes (k1, k2, k0); otherwise (k2, k0, k1).
void cycleEntries(float* af, bool bForward)
{
    if (bForward) {
        const float f = af[0];
        af[0] = af[1];
        af[1] = af[2];
        af[2] = f;
    } else {
        const float f = af[2];
        af[2] = af[1];
        af[1] = af[0];
        af[0] = f;
    }
}

float withSign(bool bNegative, double fValue) { return static_cast<float>(bNegative ? -fValue : fValue); }

}  // namespace

// Sets the diagonal alone, so it relies on a default-built matrix being all zero.
TsgDecompMatrix TsgDecompMatrix::Identity()
{
    TsgDecompMatrix r;
    for (int i = 0; i < 4; ++i) {
        r[i][i] = 1.0f;
    }
    return r;
}

TsgDecompMatrix TsgDecompMatrix::FromMatrix(const TsgMatrix4f& mSource)
{
    TsgDecompMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i][j] = mSource(i, j);
        }
    }
    return r;
}

TsgMatrix4f TsgDecompMatrix::ToMatrix() const
{
    TsgMatrix4f r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r(i, j) = m[i][j];
        }
    }
    return r;
}

// The 3x3 steps never fill the fourth row and column; without this the corner entry would distort
// the root and the final scaling in decompQuatFromMatrix.
void TsgDecompMatrix::Pad()
{
    for (int i = 0; i < 3; ++i) {
        m[i][3] = 0.0f;
        m[3][i] = 0.0f;
    }
    m[3][3] = 1.0f;
}

// Hamilton product, not commutative: for unit quaternions turning v as q v q*, the result applies
// r first and then l.
TsgDecompQuat decompQuatMul(const TsgDecompQuat& l, const TsgDecompQuat& r)
{
    return {l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y,
            l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
            l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x,
            l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
}

// The inverse rotation for unit quaternions only; any other length would need a division by the
// squared length.
TsgDecompQuat decompQuatConj(const TsgDecompQuat& q) { return {-q.x, -q.y, -q.z, q.w}; }

TsgDecompQuat decompQuatScale(const TsgDecompQuat& q, float fScale)
{
    return {q.x * fScale, q.y * fScale, q.z * fScale, q.w * fScale};
}

// Each row is the cross product of the other two rows of mM. For an invertible mM that is the
// determinant times the inverse transpose, so an inverse step needs no division here, and the dot
// product of matching rows gives the determinant.
void decompAdjointTranspose(const TsgDecompMatrix& mM, TsgDecompMatrix& mAdjointT)
{
    // Written into a copy, so the two arguments may be one matrix.
    TsgDecompMatrix r = mAdjointT;
    cross3(mM[1], mM[2], r[0]);
    cross3(mM[2], mM[0], r[1]);
    cross3(mM[0], mM[1], r[2]);
    mAdjointT = r;
}

// Largest absolute column sum when bTransposed, otherwise largest absolute row sum. A NaN sum
// fails the comparison and is passed over, so it does not show in the result.
float decompNorm(const TsgDecompMatrix& mM, bool bTransposed)
{
    float fMax = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float fSum = bTransposed ? std::fabs(mM[0][i]) + std::fabs(mM[1][i]) + std::fabs(mM[2][i])
                                       : std::fabs(mM[i][0]) + std::fabs(mM[i][1]) + std::fabs(mM[i][2]);
        if (fMax < fSum) {
            fMax = fSum;
        }
    }
    return fMax;
}

float decompNormOne(const TsgDecompMatrix& mM) { return decompNorm(mM, true); }

float decompNormInf(const TsgDecompMatrix& mM) { return decompNorm(mM, false); }

void decompMatMul(const TsgDecompMatrix& mA, const TsgDecompMatrix& mB, TsgDecompMatrix& mAB)
{
    // Starting from the destination keeps its fourth row and column, and lets mAB be one of the
    // factors.
    TsgDecompMatrix r = mAB;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = mA[i][0] * mB[0][j] + mA[i][1] * mB[1][j] + mA[i][2] * mB[2][j];
        }
    }
    mAB = r;
}

// Returns the column holding the entry of largest magnitude, or -1 when no entry exceeds zero; the
// rank handlers take -1 as the sign to drop to a lower rank. On a tie the first entry met in row
// order wins.
int decompMaxColumn(const TsgDecompMatrix& mM)
{
    float fMax = 0.0f;
    int iColumn = -1;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float fAbs = std::fabs(mM[i][j]);
            if (fAbs > fMax) {
                fMax = fAbs;
                iColumn = j;
            }
        }
    }
    return iColumn;
}

// Builds the Householder vector that maps afV onto the third axis. It is scaled to length sqrt(2),
// so applying it needs no factor of 2. For (0, 3, 4) the length is 5, the unscaled vector is (0,
// 3, 9), and the reflection sends afV to (0, 0, -5). afV must not be zero; afU may be the same
// array.
void decompReflector(const float afV[3], float afU[3])
{
    const float fLength = std::sqrt(dot3(afV, afV));
    const float afCopy[3] = {afV[0], afV[1], afV[2]};
    afU[0] = afCopy[0];
    afU[1] = afCopy[1];
    // Adding the length with the sign of the third component avoids cancellation, which would ruin
    // the vector when afV already lies close to the axis.
    afU[2] = afCopy[2] + (afCopy[2] < 0.0f ? -fLength : fLength);
    const float fScale = std::sqrt(2.0f / dot3(afU, afU));
    afU[0] *= fScale;
    afU[1] *= fScale;
    afU[2] *= fScale;
}

// Multiplies by the reflection from the left, column by column. s is taken from the whole column
// before any of its entries change.
void decompReflectColumns(TsgDecompMatrix& mM, const float afU[3])
{
    for (int i = 0; i < 3; ++i) {
        const float s = afU[0] * mM[0][i] + afU[1] * mM[1][i] + afU[2] * mM[2][i];
        for (int j = 0; j < 3; ++j) {
            mM[j][i] -= afU[j] * s;
        }
    }
}

// The same reflection from the right, row by row. A reflection is its own inverse, so the rank
// handlers call both again to carry their result back to the original axes.
void decompReflectRows(TsgDecompMatrix& mM, const float afU[3])
{
    for (int i = 0; i < 3; ++i) {
        const float s = dot3(afU, mM[i]);
        for (int j = 0; j < 3; ++j) {
            mM[i][j] -= afU[j] * s;
        }
    }
}

// Orthogonal factor for a matrix of rank one or zero. Two reflections gather a rank-one matrix
// into entry [2][2], whose sign is the only thing left to match; the reflections are then undone
// around that result. A zero matrix gives the identity.
void decompRankOne(const TsgDecompMatrix& mM, TsgDecompMatrix& mQ)
{
    // Work on a copy: the caller may hand the same matrix as both.
    TsgDecompMatrix mWork = mM;
    mQ = TsgDecompMatrix::Identity();
    const int iColumn = decompMaxColumn(mWork);
    if (iColumn < 0) {
        return;
    }
    float afA[3];
    column3(mWork, iColumn, afA);
    decompReflector(afA, afA);
    decompReflectColumns(mWork, afA);
    float afB[3] = {mWork[2][0], mWork[2][1], mWork[2][2]};
    decompReflector(afB, afB);
    decompReflectRows(mWork, afB);
    if (mWork[2][2] < 0.0f) {
        mQ[2][2] = -1.0f;
    }
    decompReflectColumns(mQ, afA);
    decompReflectRows(mQ, afB);
}

// Orthogonal factor for a singular matrix, where the inverse step of the polar iteration would
// divide by zero. mM is overwritten as working space. If the adjoint transpose mA is zero too, the
// rank is below two and decompRankOne takes over.
void decompRankTwo(TsgDecompMatrix& mM, const TsgDecompMatrix& mA, TsgDecompMatrix& mQ)
{
    const int iColumn = decompMaxColumn(mA);
    if (iColumn < 0) {
        decompRankOne(mM, mQ);
        return;
    }
    float afA[3];
    // At rank two the columns of mA are perpendicular to every column of mM, so reflecting one
    // onto the third axis clears the third row of mM. The cross product of the two remaining rows
    // then does the same for the third column.
    column3(mA, iColumn, afA);
    decompReflector(afA, afA);
    decompReflectColumns(mM, afA);
    float afB[3];
    cross3(mM[0], mM[1], afB);
    decompReflector(afB, afB);
    decompReflectRows(mM, afB);
    // The four entries of the remaining 2x2 block are read out before mQ is written, because
    // polarDecompose passes one matrix as both mM and mQ.
    const float w = mM[0][0];
    const float x = mM[0][1];
    const float y = mM[1][0];
    const float z = mM[1][1];
    // The sign of the block's determinant chooses between a plane rotation and a plane reflection.
    // With w = 0, x = -1, y = 1, z = 0 the test is 0 > -1, then c = 0, s = 2, d = 2, giving the
    // quarter turn with rows (0, -1) and (1, 0).
    if (w * z > x * y) {
        float c = z + w;
        float s = y - x;
        const float d = std::sqrt(c * c + s * s);
        c /= d;
        s /= d;
        mQ[0][0] = mQ[1][1] = c;
        mQ[1][0] = s;
        mQ[0][1] = -s;
    } else {
        float c = z - w;
        float s = y + x;
        const float d = std::sqrt(c * c + s * s);
        c /= d;
        s /= d;
        mQ[1][1] = c;
        mQ[0][0] = -c;
        mQ[0][1] = mQ[1][0] = s;
    }
    mQ[0][2] = mQ[2][0] = mQ[1][2] = mQ[2][1] = 0.0f;
    mQ[2][2] = 1.0f;
    decompReflectColumns(mQ, afA);
    decompReflectRows(mQ, afB);
}

// Finds mQ and symmetric mH with mM = mQ * mH by repeatedly averaging the transposed input with
// its own inverse transpose, which drives it to the transpose of mQ. Returns the determinant from
// the last pass; its sign tells the caller whether mQ contains a reflection, and it is 0 when a
// rank handler supplied the factor.
float polarDecompose(const TsgDecompMatrix& mM, TsgDecompMatrix& mQ, TsgDecompMatrix& mH)
{
    TsgDecompMatrix mK = transposed3(mM);
    float fNormOne = decompNormOne(mK);
    float fNormInf = decompNormInf(mK);
    float fDet = 0.0f;
    for (int iIteration = 0; iIteration < POLAR_MAX_ITERATIONS; ++iIteration) {
        TsgDecompMatrix mAdjointT;
        decompAdjointTranspose(mK, mAdjointT);
        fDet = dot3(mK[0], mAdjointT[0]);
        if (fDet == 0.0f) {
            decompRankTwo(mK, mAdjointT, mK);
            break;
        }
        const float fAdjOne = decompNormOne(mAdjointT);
        const float fAdjInf = decompNormInf(mAdjointT);
        // Balances the iterate against its inverse so that large or small scales settle quickly.
        // For twice the identity the determinant is 8 and the adjoint norms are 4, so fGamma is
        // 0.5, the weights are 0.25 and 0.125, and the new diagonal is 0.5 + 0.5 = 1 after one
        // step.
        const float fGamma = std::sqrt(std::sqrt((fAdjOne * fAdjInf) / (fNormOne * fNormInf)) / std::fabs(fDet));
        const float fScaleM = fGamma * 0.5f;
        const float fScaleA = 0.5f / (fGamma * fDet);
        TsgDecompMatrix mE = mK;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                mK[i][j] = fScaleM * mK[i][j] + fScaleA * mAdjointT[i][j];
                mE[i][j] -= mK[i][j];
            }
        }
        const float fErrorOne = decompNormOne(mE);
        fNormOne = decompNormOne(mK);
        fNormInf = decompNormInf(mK);
        if (!(fErrorOne > fNormOne * POLAR_TOLERANCE)) {
            break;
        }
    }
    mQ = transposed3(mK);
    mQ.Pad();
    // mK is the transpose of mQ, so this product removes the orthogonal part and leaves the
    // stretch.
    decompMatMul(mK, mM, mH);
    mH.Pad();
    // Averages out the rounding differences across the diagonal, since spectralDecompose reads one
    // entry of each mirrored pair and takes the other as equal.
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            mH[i][j] = mH[j][i] = 0.5f * (mH[i][j] + mH[j][i]);
        }
    }
    return fDet;
}

// Jacobi eigenvalue iteration on a symmetric matrix: each step turns one pair of axes so that
// their off-diagonal entry becomes zero. The factors come back in x, y, z with w = 1, and the
// columns of mU are the matching axes. mU is built from plane rotations only, so it can become a
// quaternion.
TsgDecompQuat spectralDecompose(const TsgDecompMatrix& mS, TsgDecompMatrix& mU)
{
    static constexpr int NEXT[3] = {1, 2, 0};
    mU = TsgDecompMatrix::Identity();
    double afDiag[3] = {mS[0][0], mS[1][1], mS[2][2]};
    // Indexed by the axis each off-diagonal entry omits.
    double afOff[3] = {mS[1][2], mS[2][0], mS[0][1]};
    // Clearing one entry disturbs the other two, hence repeated sweeps; 20 is the limit if they do
    // not all reach exactly zero.
    for (int iSweep = 20; iSweep > 0; --iSweep) {
        if (std::fabs(afOff[0]) + std::fabs(afOff[1]) + std::fabs(afOff[2]) == 0.0) {
            break;
        }
        for (int i = 2; i >= 0; --i) {
            const int p = NEXT[i];
            const int q = NEXT[p];
            const double fAbsOff = std::fabs(afOff[i]);
            if (!(fAbsOff > 0.0)) {
                continue;
            }
            const double g = 100.0 * fAbsOff;
            const double h = afDiag[q] - afDiag[p];
            const double fAbsH = std::fabs(h);
            double t;
            // When the entry is negligible beside the difference of the diagonals, the plain
            // quotient is accurate enough and avoids squaring a huge fTheta.
            if (fAbsH + g == fAbsH) {
                t = afOff[i] / h;
            } else {
                const double fTheta = 0.5 * h / afOff[i];
                // The smaller root, giving a turn of at most 45 degrees. With diagonals 2 and 2
                // and an off-diagonal 1, fTheta is 0 and t is 1, so the diagonals become 1 and 3.
                t = 1.0 / (std::fabs(fTheta) + std::sqrt(fTheta * fTheta + 1.0));
                if (fTheta < 0.0) {
                    t = -t;
                }
            }
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            const double fTau = s / (c + 1.0);
            const double ta = t * afOff[i];
            afOff[i] = 0.0;
            afDiag[p] -= ta;
            afDiag[q] += ta;
            // Both remaining off-diagonal entries need each other's old value, so this one is
            // saved before it changes.
            const double fOldOffQ = afOff[q];
            afOff[q] -= s * (afOff[p] + fTau * afOff[q]);
            afOff[p] += s * (fOldOffQ - fTau * afOff[p]);
            for (int j = 2; j >= 0; --j) {
                const double a = mU[j][p];
                const double b = mU[j][q];
                mU[j][p] = static_cast<float>(a - s * (b + fTau * a));
                mU[j][q] = static_cast<float>(b + s * (a - fTau * b));
            }
        }
    }
    return {static_cast<float>(afDiag[0]), static_cast<float>(afDiag[1]), static_cast<float>(afDiag[2]), 1.0f};
}

// Expects a rotation in the upper 3x3 and a padded corner. A trace of at least zero makes w large
// enough to divide by; otherwise the largest diagonal entry picks the component to take the root.
// For a half turn about z, with diagonal (-1, -1, 1), the trace is -1, h is 2, the root is 2 and z
// becomes 1.
TsgDecompQuat decompQuatFromMatrix(const TsgDecompMatrix& m)
{
    TsgDecompQuat q;
    const double fTrace = static_cast<double>(m[0][0]) + m[1][1] + m[2][2];
    if (fTrace >= 0.0) {
        double r = std::sqrt(fTrace + m[3][3]);
        q.w = static_cast<float>(r * 0.5);
        r = 0.5 / r;
        q.x = static_cast<float>((m[2][1] - m[1][2]) * r);
        q.y = static_cast<float>((m[0][2] - m[2][0]) * r);
        q.z = static_cast<float>((m[1][0] - m[0][1]) * r);
    } else {
        int h = 0;
        if (m[1][1] > m[0][0]) {
            h = 1;
        }
        if (m[2][2] > m[h][h]) {
            h = 2;
        }
        // Component h takes the root; (i, j, k) is h and the two after it.
        const int i = h;
        const int j = (h + 1) % 3;
        const int k = (h + 2) % 3;
        double r = std::sqrt((m[i][i] - (static_cast<double>(m[j][j]) + m[k][k])) + m[3][3]);
        float* apComponent[3] = {&q.x, &q.y, &q.z};
        *apComponent[i] = static_cast<float>(r * 0.5);
        r = 0.5 / r;
        *apComponent[j] = static_cast<float>((static_cast<double>(m[i][j]) + m[j][i]) * r);
        *apComponent[k] = static_cast<float>((static_cast<double>(m[k][i]) + m[i][k]) * r);
        q.w = static_cast<float>((static_cast<double>(m[k][j]) - m[j][k]) * r);
    }
    if (m[3][3] != 1.0f) {
        q = decompQuatScale(q, static_cast<float>(1.0 / std::sqrt(static_cast<double>(m[3][3]))));
    }
    return q;
}

// Returns p such that q * p turns as little as possible while still describing the same stretch,
// and permutes the factors in k to match the relabelled axes. The caller must multiply p onto the
// right of q, or k and the axes no longer belong together. The equality tests are exact, so
// factors that differ only by rounding count as distinct.
TsgDecompQuat snuggleRotation(TsgDecompQuat q, TsgDecompQuat& k)
{
    float afK[3] = {k.x, k.y, k.z};
    TsgDecompQuat p;

    // Which axis a pair of equal factors turns about; 3 when all are equal.
    int iTurn = -1;
    if (afK[0] == afK[1]) {
        iTurn = afK[0] == afK[2] ? 3 : 2;
    } else if (afK[0] == afK[2]) {
        iTurn = 1;
    } else if (afK[1] == afK[2]) {
        iTurn = 0;
    }

    // Two equal factors leave the turn about the third axis free. That axis is first brought to z,
    // so one piece of code serves all three cases.
    if (iTurn >= 0) {
        static constexpr float H = static_cast<float>(SQRTHALF);
        static constexpr TsgDecompQuat QXTOZ{0.0f, H, 0.0f, H};
        static constexpr TsgDecompQuat QYTOZ{H, 0.0f, 0.0f, H};
        static constexpr TsgDecompQuat QPPMM{0.5f, 0.5f, -0.5f, -0.5f};
        static constexpr TsgDecompQuat QPPPP{0.5f, 0.5f, 0.5f, 0.5f};
        static constexpr TsgDecompQuat QMPMM{-0.5f, 0.5f, -0.5f, -0.5f};
        static constexpr TsgDecompQuat QPPPM{0.5f, 0.5f, 0.5f, -0.5f};
        static constexpr TsgDecompQuat Q0001{0.0f, 0.0f, 0.0f, 1.0f};
        static constexpr TsgDecompQuat Q1000{1.0f, 0.0f, 0.0f, 0.0f};

        TsgDecompQuat qPreTurn = Q0001;
        switch (iTurn) {
        case 0:
            qPreTurn = QXTOZ;
            q = decompQuatMul(q, qPreTurn);
            swapEntries(afK, 0, 2);
            break;
        case 1:
            qPreTurn = QYTOZ;
            q = decompQuatMul(q, qPreTurn);
            swapEntries(afK, 1, 2);
            break;
        case 2:
            break;
        default:
            // Any rotation describes a uniform stretch: undo q entirely.
            return decompQuatConj(q);
        }
        q = decompQuatConj(q);
        // Half of the third row of the rotation matrix of the conjugated q. The largest magnitude
        // shows which axis the free axis lies nearest to, and its sign shows which end.
        double afMag[3] = {
            static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w - 0.5,
            static_cast<double>(q.x) * q.z - static_cast<double>(q.y) * q.w,
            static_cast<double>(q.y) * q.z + static_cast<double>(q.x) * q.w,
        };
        bool abNegative[3];
        for (int i = 0; i < 3; ++i) {
            abNegative[i] = afMag[i] < 0.0;
            if (abNegative[i]) {
                afMag[i] = -afMag[i];
            }
        }
        int iWinner;
        if (afMag[0] > afMag[1]) {
            iWinner = afMag[0] > afMag[2] ? 0 : 2;
        } else {
            iWinner = afMag[1] > afMag[2] ? 1 : 2;
        }
        switch (iWinner) {
        case 0:
            p = abNegative[0] ? Q1000 : Q0001;
            break;
        case 1:
            p = abNegative[1] ? QPPMM : QPPPP;
            cycleEntries(afK, false);
            break;
        default:
            p = abNegative[2] ? QMPMM : QPPPM;
            cycleEntries(afK, true);
            break;
        }
        const TsgDecompQuat qp = decompQuatMul(q, p);
        // The length of the (z, w) part of qp, so dividing by it gives a unit turn about z. That
        // turn uses the freedom left by the equal factors to cancel what qp still turns about z.
        const double t = std::sqrt(afMag[iWinner] + 0.5);
        p = decompQuatMul(p, {0.0f, 0.0f, static_cast<float>(-qp.z / t), static_cast<float>(qp.w / t)});
        // Puts the turn that brought the free axis to z back in front, so p applies to the q the
        // caller holds.
        p = decompQuatMul(qPreTurn, decompQuatConj(p));
    } else {
        float afA[4] = {q.x, q.y, q.z, q.w};
        float afP[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bool abNegative[4];
        bool bOddParity = false;
        for (int i = 0; i < 4; ++i) {
            abNegative[i] = afA[i] < 0.0f;
            if (abNegative[i]) {
                afA[i] = -afA[i];
            }
            bOddParity ^= abNegative[i];
        }
        // The indices of the two largest magnitudes.
        int lo = afA[0] > afA[1] ? 0 : 1;
        int hi = afA[2] > afA[3] ? 2 : 3;
        if (afA[lo] > afA[hi]) {
            if (afA[lo ^ 1] > afA[hi]) {
                hi = lo;
                lo ^= 1;
            } else {
                const int iSwap = hi;
                hi = lo;
                lo = iSwap;
            }
        } else if (afA[hi ^ 1] > afA[lo]) {
            lo = hi ^ 1;
        }
        // Each value is the w that q * p would have for one family of axis relabellings: all four
        // components at one half, two at sqrt(1/2), or a single 1. The largest w means the
        // smallest remaining turn.
        const double fAll = (static_cast<double>(afA[0]) + afA[1] + afA[2] + afA[3]) * 0.5;
        const double fTwo = (static_cast<double>(afA[hi]) + afA[lo]) * SQRTHALF;
        const double fBig = afA[hi];
        if (fAll > fTwo) {
            if (fAll > fBig) {
                for (int i = 0; i < 4; ++i) {
                    afP[i] = withSign(abNegative[i], 0.5);
                }
                // These are third turns about a cube diagonal, which cycle the axes; the parity of
                // the negative signs gives the direction.
                cycleEntries(afK, bOddParity);
            } else {
                afP[hi] = withSign(abNegative[hi], 1.0);
            }
        } else if (fTwo > fBig) {
            afP[hi] = withSign(abNegative[hi], SQRTHALF);
            afP[lo] = withSign(abNegative[lo], SQRTHALF);
            if (lo > hi) {
                const int iSwap = hi;
                hi = lo;
                lo = iSwap;
            }
            // A pair that includes w is a quarter turn about axis lo, which swaps the other two
            // axes. For q = (0, 0, 0.707, 0.707), lo is 2 and hi is 3; hi becomes 0 and lo becomes
            // 1, so the x and y factors trade places. Without w it is a half turn that swaps axes
            // hi and lo themselves.
            if (hi == 3) {
                static constexpr int AXIS_AFTER[3] = {1, 2, 0};
                hi = AXIS_AFTER[lo];
                lo = 3 - hi - lo;
            }
            swapEntries(afK, hi, lo);
        } else {
            afP[hi] = withSign(abNegative[hi], 1.0);
        }
        p = {-afP[0], -afP[1], -afP[2], afP[3]};
    }
    k.x = afK[0];
    k.y = afK[1];
    k.z = afK[2];
    return p;
}

void decomposeAffine(const TsgMatrix4f& mAffine, TsgDecomposition& parts)
{
    const TsgDecompMatrix mA = TsgDecompMatrix::FromMatrix(mAffine);
    parts.m_qTranslation = {mA[0][3], mA[1][3], mA[2][3], 0.0f};
    TsgDecompMatrix mQ;
    TsgDecompMatrix mS;
    const float fDet = polarDecompose(mA, mQ, mS);
    // A negative determinant means mQ includes a reflection, which no quaternion can hold.
    // Negating all nine entries flips the determinant of a 3x3 matrix, so mQ becomes a rotation
    // and the sign is kept apart.
    if (fDet < 0.0f) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                mQ[i][j] = -mQ[i][j];
            }
        }
        parts.m_fSign = -1.0f;
    } else {
        parts.m_fSign = 1.0f;
    }
    parts.m_qRotation = decompQuatFromMatrix(mQ);
    TsgDecompMatrix mU;
    parts.m_qStretch = spectralDecompose(mS, mU);
    parts.m_qStretchRotation = decompQuatFromMatrix(mU);
    // The call permutes m_qStretch in place, so the rotation must take on p as well before parts
    // is consistent again.
    const TsgDecompQuat p = snuggleRotation(parts.m_qStretchRotation, parts.m_qStretch);
    parts.m_qStretchRotation = decompQuatMul(parts.m_qStretchRotation, p);
}

// Inverts the parts directly. Undoing rotation and stretch in reverse order equals the opposite
// rotation with reciprocal factors along the already rotated axes, hence the product of both
// rotations as the new stretch rotation.
void invertDecomposition(const TsgDecomposition& parts, TsgDecomposition& inverse)
{
    TsgDecomposition r;
    r.m_fSign = parts.m_fSign;
    r.m_qRotation = decompQuatConj(parts.m_qRotation);
    r.m_qStretchRotation = decompQuatMul(parts.m_qRotation, parts.m_qStretchRotation);
    const TsgDecompQuat& k = parts.m_qStretch;
    // A factor of 4 becomes 0.25. A zero factor stays zero, so a flattened axis gives a finite
    // result, though no true inverse exists there.
    r.m_qStretch = {k.x == 0.0f ? 0.0f : 1.0f / k.x, k.y == 0.0f ? 0.0f : 1.0f / k.y,
                    k.z == 0.0f ? 0.0f : 1.0f / k.z, k.w};
    TsgDecompQuat t{-parts.m_qTranslation.x, -parts.m_qTranslation.y, -parts.m_qTranslation.z, 0.0f};
    // Runs the negated translation through the inverse linear part: into the stretch axes, scaled
    // there, then back out through p. The new stretch and rotations must be set before this point,
    // and the sign is applied last.
    t = decompQuatMul(decompQuatConj(r.m_qStretchRotation), decompQuatMul(t, r.m_qStretchRotation));
    t = {r.m_qStretch.x * t.x, r.m_qStretch.y * t.y, r.m_qStretch.z * t.z, 0.0f};
    const TsgDecompQuat p = decompQuatMul(r.m_qRotation, r.m_qStretchRotation);
    t = decompQuatMul(p, decompQuatMul(t, decompQuatConj(p)));
    r.m_qTranslation = r.m_fSign > 0.0f ? t : TsgDecompQuat{-t.x, -t.y, -t.z, 0.0f};
    // Built apart, so parts and inverse may be the same record.
    inverse = r;
}
