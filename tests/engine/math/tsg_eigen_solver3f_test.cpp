/*
 * Checks a solver for symmetric 3x3 matrices against the definition of eigenvectors rather than
 * stored answers. A test copies nine entries in, then calls Tridiagonalize, QLIterate and one of
 * the sorts, in that order. Afterwards solver(k, j) is component k of eigenvector j, and
 * m_afDiagonal[j] is its eigenvalue.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/tsg_eigen_solver3f.h"

namespace {

struct SymmetricCase {
    const char* m_sName;
    float m_afRows[9];
};

// Each column must be a unit eigenvector of the input, the columns mutually
// perpendicular and the eigenvalues in the requested order.
void expectDecomposition(const SymmetricCase& c, bool bDecreasing)
{
    TsgEigenSolver3f solver;
    for (int i = 0; i < 9; ++i) {
        solver.m_afElement[i] = c.m_afRows[i];
    }
    solver.Tridiagonalize();
    EXPECT_TRUE(solver.QLIterate()) << c.m_sName;
    if (bDecreasing) {
        solver.SortDecreasing();
    } else {
        solver.SortIncreasing();
    }
    for (int j = 0; j < 3; ++j) {
        const float fLambda = solver.m_afDiagonal[j];
        for (int r = 0; r < 3; ++r) {
            float fAv = 0.0f;
            for (int k = 0; k < 3; ++k) {
                // Multiplies by the input kept in the case, because the solver's own accessor now
                // yields eigenvectors.
                fAv += c.m_afRows[3 * r + k] * solver(k, j);
            }
            EXPECT_NEAR(fAv, fLambda * solver(r, j), 1e-4f) << c.m_sName << " column " << j << " row " << r;
        }
        for (int j2 = 0; j2 < 3; ++j2) {
            float fDot = 0.0f;
            for (int k = 0; k < 3; ++k) {
                fDot += solver(k, j) * solver(k, j2);
            }
            // Covers unit length (j == j2) and right angles (j != j2) in one comparison.
            EXPECT_NEAR(fDot, j == j2 ? 1.0f : 0.0f, 1e-5f) << c.m_sName << " columns " << j << ", " << j2;
        }
    }
    for (int j = 0; j + 1 < 3; ++j) {
        if (bDecreasing) {
            EXPECT_GE(solver.m_afDiagonal[j], solver.m_afDiagonal[j + 1]) << c.m_sName;
        } else {
            EXPECT_LE(solver.m_afDiagonal[j], solver.m_afDiagonal[j + 1]) << c.m_sName;
        }
    }
}

// Repeated eigenvalues leave the eigenvectors partly free, which is why no expected vectors are
// listed: the fourth matrix has 1, 1 and 4, and any perpendicular pair serves for the 1s.
const SymmetricCase kCases[] = {
    {"diagonal, unsorted", {3, 0, 0, 0, 1, 0, 0, 0, 2}},
    {"no m02: already tridiagonal", {2, 1, 0, 1, 3, 1, 0, 1, 4}},
    {"full", {4, 1, -2, 1, 2, 0.5f, -2, 0.5f, 3}},
    {"repeated eigenvalue", {2, 1, 1, 1, 2, 1, 1, 1, 2}},
    {"negative definite", {-5, 2, 1, 2, -4, -1, 1, -1, -6}},
    {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"large and small scales", {1e4f, 1e-3f, 2e-3f, 1e-3f, 1e-2f, 0, 2e-3f, 0, 5}},
};

TEST(TsgEigenSolver3f, DecomposesSymmetricMatrices)
{
    for (const SymmetricCase& c : kCases) {
        expectDecomposition(c, false);
        expectDecomposition(c, true);
    }
}

TEST(TsgEigenSolver3f, TiesKeepTheEarlierColumnAndEachSwapTogglesThreeTimes)
{
    TsgEigenSolver3f solver;
    // Already diagonal, so the eigenvectors start as the coordinate axes and the sort alone
    // decides where each ends up.
    const float afRows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 5};
    for (int i = 0; i < 9; ++i) {
        solver.m_afElement[i] = afRows[i];
    }
    solver.Tridiagonalize();
    ASSERT_TRUE(solver.QLIterate());
    solver.SortDecreasing();
    // One column exchange (0 and 2): three row exchanges leave the flag set.
    EXPECT_TRUE(solver.m_bRotation);
    EXPECT_FLOAT_EQ(solver.m_afDiagonal[0], 5.0f);
    EXPECT_FLOAT_EQ(solver(2, 0), 1.0f);
    // The two equal values keep their order: the old column 1 stays at 1.
    EXPECT_FLOAT_EQ(solver(1, 1), 1.0f);
    // The old column 0 took place 2 in exchange for the column of the 5.
    EXPECT_FLOAT_EQ(solver(0, 2), 1.0f);
}

} // namespace
