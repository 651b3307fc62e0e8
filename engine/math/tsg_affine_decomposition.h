#pragma once

#include "engine/math/tsg_matrix4f.h"

// Polar decomposition of an affine transform: M = T F R U K U^T, with T the
// translation, F the sign (-1 when the 3x3 part reflects), R the essential
// rotation, U the rotation of the stretch axes and K the stretch factors.
// The quaternions of this file are stored x, y, z, w, unlike TsgQuaternionf.

// Four floats: a quaternion (x, y, z, w) or a vector with a fourth entry.
struct TsgDecompQuat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// A 4x4 working matrix, row by row. The 3x3 steps use its upper-left block;
// padding keeps the last row and column zero with 1 in the corner.
struct TsgDecompMatrix {
    float m[4][4] = {};

    float* operator[](int iRow) { return m[iRow]; }
    const float* operator[](int iRow) const { return m[iRow]; }

    static TsgDecompMatrix Identity();
    static TsgDecompMatrix FromMatrix(const TsgMatrix4f& mSource);
    TsgMatrix4f ToMatrix() const;
    // Zeros the last row and column and puts 1 in the corner.
    void Pad();
};

struct TsgDecomposition {
    // (m03, m13, m23, 0) of the input.
    TsgDecompQuat m_qTranslation;
    // The essential rotation R.
    TsgDecompQuat m_qRotation;
    // The rotation U of the stretch axes, the one closest to the identity.
    TsgDecompQuat m_qStretchRotation;
    // The factors along the axes of U, and 1.
    TsgDecompQuat m_qStretch{1.0f, 1.0f, 1.0f, 1.0f};
    // -1 when the 3x3 part had a negative determinant.
    float m_fSign = 1.0f;
};

void decomposeAffine(const TsgMatrix4f& mAffine, TsgDecomposition& parts);
// The parts of the inverse transform.
void invertDecomposition(const TsgDecomposition& parts, TsgDecomposition& inverse);

// M = Q H with Q orthogonal and H symmetric, both padded; answers the
// determinant of the last iteration (0 when M is rank deficient).
float polarDecompose(const TsgDecompMatrix& mM, TsgDecompMatrix& mQ, TsgDecompMatrix& mH);
// S = U K U^T for a symmetric S; answers K as (k0, k1, k2, 1).
TsgDecompQuat spectralDecompose(const TsgDecompMatrix& mS, TsgDecompMatrix& mU);
// The turn p that brings the stretch rotation q closest to the identity
// (use q * p); reorders the stretch factors k to match.
TsgDecompQuat snuggleRotation(TsgDecompQuat q, TsgDecompQuat& k);
TsgDecompQuat decompQuatFromMatrix(const TsgDecompMatrix& mM);
TsgDecompQuat decompQuatMul(const TsgDecompQuat& qLeft, const TsgDecompQuat& qRight);
TsgDecompQuat decompQuatConj(const TsgDecompQuat& q);
TsgDecompQuat decompQuatScale(const TsgDecompQuat& q, float fScale);

// Rows (row 1 x row 2, row 2 x row 0, row 0 x row 1) of M's 3x3 block.
void decompAdjointTranspose(const TsgDecompMatrix& mM, TsgDecompMatrix& mAdjointT);
// Largest absolute column sum of the 3x3 block.
float decompNormOne(const TsgDecompMatrix& mM);
// Largest absolute row sum of the 3x3 block.
float decompNormInf(const TsgDecompMatrix& mM);
float decompNorm(const TsgDecompMatrix& mM, bool bTransposed);
// Product of the 3x3 blocks; the rest of the result is untouched.
void decompMatMul(const TsgDecompMatrix& mA, const TsgDecompMatrix& mB, TsgDecompMatrix& mAB);
// Column of the first entry whose absolute value is strictly the largest,
// scanning row by row; -1 when the block is zero.
int decompMaxColumn(const TsgDecompMatrix& mM);
// The Householder vector that maps v onto the z axis.
void decompReflector(const float afV[3], float afU[3]);
void decompReflectColumns(TsgDecompMatrix& mM, const float afU[3]);
void decompReflectRows(TsgDecompMatrix& mM, const float afU[3]);
// Orthogonal factor of a matrix of rank 1 or 0.
void decompRankOne(const TsgDecompMatrix& mM, TsgDecompMatrix& mQ);
// Orthogonal factor of a matrix of rank 2 or less, A its adjoint transpose.
// mQ may be mM itself.
void decompRankTwo(TsgDecompMatrix& mM, const TsgDecompMatrix& mA, TsgDecompMatrix& mQ);
