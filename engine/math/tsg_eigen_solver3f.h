#pragma once

// Eigen decomposition of a symmetric 3x3 matrix: Householder reduction to
// tridiagonal form, then QL iteration with implicit shifts. On exit the
// diagonal holds the eigenvalues and the matrix columns the eigenvectors.
class TsgEigenSolver3f {
public:
    TsgEigenSolver3f();
    TsgEigenSolver3f(const TsgEigenSolver3f&) = delete;
    TsgEigenSolver3f& operator=(const TsgEigenSolver3f&) = delete;

    float& operator()(int iRow, int iCol) { return m_apRow[iRow][iCol]; }
    float operator()(int iRow, int iCol) const { return m_apRow[iRow][iCol]; }

    void Tridiagonalize();
    // False when an eigenvalue did not converge within 32 iterations.
    bool QLIterate();
    void SortDecreasing();
    void SortIncreasing();

    int m_iSize = 3;
    int m_iRows = 3;
    int m_iColumns = 3;
    int m_iElementCount = 9;
    float m_afElement[9] = {};
    float* m_apRow[3];
    float m_afDiagonal[3] = {};
    float m_afSubdiagonal[3] = {};
    // Toggled once per row exchange of the sorts, so a clear flag after an
    // odd number of column swaps tells the caller to flip a column.
    bool m_bRotation = false;

private:
    void Sort(bool bDecreasing);
};
