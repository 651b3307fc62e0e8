/*
 * Finds eigenvalues and eigenvectors in stages that share the element matrix, the diagonal and the
 * subdiagonal. The caller fills in the symmetric matrix, then Tridiagonalize replaces it with an
 * orthogonal basis and stores the reduced form in the two arrays. QLIterate drives the subdiagonal
 * to zero and applies the same rotations to that basis, so it must run second. The sorts come
 * last, moving each column along with its eigenvalue.
 */
#include "engine/math/tsg_eigen_solver3f.h"

#include <cmath>

// The row pointers lead into this object's own array, so a member-wise copy would still point at
// its source; hence the deleted copy operations.
TsgEigenSolver3f::TsgEigenSolver3f() : m_apRow{m_afElement, m_afElement + 3, m_afElement + 6} {}

void TsgEigenSolver3f::Tridiagonalize()
{
    // Only the upper triangle is read; the entries below the diagonal are taken to mirror it.
    float m00 = m_apRow[0][0];
    float m01 = m_apRow[0][1];
    float m02 = m_apRow[0][2];
    const float m11 = m_apRow[1][1];
    const float m12 = m_apRow[1][2];
    const float m22 = m_apRow[2][2];

    m_afDiagonal[0] = m00;
    m_afSubdiagonal[2] = 0.0f;
    // A zero corner entry means the matrix is already tridiagonal. Otherwise m01 = 3, m02 = 4
    // gives length 5 and the unit pair (0.6, 0.8), which forms the new basis.
    if (m02 != 0.0f) {
        const float fLength = std::sqrt(m01 * m01 + m02 * m02);
        m01 /= fLength;
        m02 /= fLength;
        const float fQ = 2.0f * m01 * m12 + m02 * (m22 - m11);
        m_afDiagonal[1] = m11 + m02 * fQ;
        m_afDiagonal[2] = m22 - m02 * fQ;
        m_afSubdiagonal[0] = fLength;
        m_afSubdiagonal[1] = m12 - m01 * fQ;
        const float afRows[9] = {1, 0, 0, 0, m01, m02, 0, m02, -m01};
        for (int i = 0; i < 9; ++i) {
            m_afElement[i] = afRows[i];
        }
    } else {
        m_afDiagonal[1] = m11;
        m_afDiagonal[2] = m22;
        m_afSubdiagonal[0] = m01;
        m_afSubdiagonal[1] = m12;
        const float afRows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) {
            m_afElement[i] = afRows[i];
        }
    }
}

bool TsgEigenSolver3f::QLIterate()
{
    const int iMaxIterations = 32;
    float* d = m_afDiagonal;
    float* e = m_afSubdiagonal;
    for (int i0 = 0; i0 < m_iSize; ++i0) {
        int iIteration = 0;
        for (; iIteration < iMaxIterations; ++iIteration) {
            int i2 = i0;
            for (; i2 <= m_iSize - 2; ++i2) {
                const float fSum = std::fabs(d[i2]) + std::fabs(d[i2 + 1]);
                // The entry counts as zero once adding it no longer changes the float sum of its
                // diagonal neighbours: 1e-8 beside a sum of 4 is lost.
                if (std::fabs(e[i2]) + fSum == fSum) {
                    break;
                }
            }
            if (i2 == i0) {
                break;
            }

            // e[i0] is not zero here, since a zero would have passed the test above and ended the
            // loop.
            float g = (d[i0 + 1] - d[i0]) / (2.0f * e[i0]);
            float r = std::sqrt(g * g + 1.0f);
            // Giving r the sign of g avoids cancellation in the divisor. For d = (2, 2) and e = 1
            // the implied shift is 1, an exact eigenvalue of that block.
            g = d[i2] - d[i0] + e[i0] / (g < 0.0f ? g - r : g + r);
            float fSin = 1.0f;
            float fCos = 1.0f;
            float p = 0.0f;
            for (int i3 = i2 - 1; i3 >= i0; --i3) {
                float f = fSin * e[i3];
                const float b = fCos * e[i3];
                // Dividing by the larger value keeps the squared ratio small. With f = 4 and g =
                // 3, r is 1.25, the entry becomes 5, the sine 0.8 and the cosine 0.6.
                if (std::fabs(f) >= std::fabs(g)) {
                    fCos = g / f;
                    r = std::sqrt(fCos * fCos + 1.0f);
                    e[i3 + 1] = f * r;
                    fSin = 1.0f / r;
                    fCos *= fSin;
                } else {
                    fSin = f / g;
                    r = std::sqrt(fSin * fSin + 1.0f);
                    e[i3 + 1] = g * r;
                    fCos = 1.0f / r;
                    fSin *= fCos;
                }
                g = d[i3 + 1] - p;
                r = (d[i3] - g) * fSin + 2.0f * b * fCos;
                p = fSin * r;
                d[i3 + 1] = g + p;
                g = fCos * r - b;
                for (int k = 0; k < m_iRows; ++k) {
                    f = m_apRow[k][i3 + 1];
                    m_apRow[k][i3 + 1] = fSin * m_apRow[k][i3] + fCos * f;
                    m_apRow[k][i3] = fCos * m_apRow[k][i3] - fSin * f;
                }
            }
            d[i0] -= p;
            e[i0] = g;
            e[i2] = 0.0f;
        }
        if (iIteration == iMaxIterations) {
            return false;
        }
    }
    return true;
}

void TsgEigenSolver3f::Sort(bool bDecreasing)
{
    for (int i0 = 0; i0 <= m_iSize - 2; ++i0) {
        int i1 = i0;
        float fBest = m_afDiagonal[i0];
        for (int i2 = i0 + 1; i2 < m_iSize; ++i2) {
            if (bDecreasing ? m_afDiagonal[i2] > fBest : m_afDiagonal[i2] < fBest) {
                i1 = i2;
                fBest = m_afDiagonal[i2];
            }
        }
        if (i1 != i0) {
            m_afDiagonal[i1] = m_afDiagonal[i0];
            m_afDiagonal[i0] = fBest;
            for (int k = 0; k < m_iRows; ++k) {
                const float fTemp = m_apRow[k][i0];
                m_apRow[k][i0] = m_apRow[k][i1];
                m_apRow[k][i1] = fTemp;
                // Runs once per row, so three rows toggle the flag three times, a net single flip
                // for each column exchange.
                m_bRotation = !m_bRotation;
            }
        }
    }
}

void TsgEigenSolver3f::SortDecreasing()
{
    Sort(true);
}

void TsgEigenSolver3f::SortIncreasing()
{
    Sort(false);
}
