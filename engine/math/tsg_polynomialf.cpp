/*
 * Evaluates, combines and integrates polynomials held as coefficient arrays. Each arithmetic
 * method sizes a new result that starts at zero and accumulates into it, leaving its operands
 * unchanged. The degree is the size of the array, so it does not drop when leading coefficients
 * cancel.
 */
#include "engine/math/tsg_polynomialf.h"

#include <algorithm>

// A negative degree becomes 0, and make_unique zeroes the degree + 1 coefficients.
TsgPolynomialf::TsgPolynomialf(int iDegree)
    : m_iDegree(std::max(iDegree, 0)), m_afCoeff(std::make_unique<float[]>(static_cast<std::size_t>(m_iDegree) + 1))
{
}

TsgPolynomialf::TsgPolynomialf(const TsgPolynomialf& other) : TsgPolynomialf(other.m_iDegree)
{
    std::copy(other.m_afCoeff.get(), other.m_afCoeff.get() + m_iDegree + 1, m_afCoeff.get());
}

TsgPolynomialf& TsgPolynomialf::operator=(const TsgPolynomialf& other)
{
    if (this != &other) {
        // Copying first means a failed allocation leaves this polynomial as it was.
        TsgPolynomialf copy(other);
        m_iDegree = copy.m_iDegree;
        m_afCoeff = std::move(copy.m_afCoeff);
    }
    return *this;
}

float TsgPolynomialf::operator()(float fX) const
{
    // Coefficients 1, 2, 3 at x = 2 run 3, 8, 17.
    float fResult = m_afCoeff[m_iDegree];
    for (int i = m_iDegree - 1; i >= 0; --i) {
        fResult = fResult * fX + m_afCoeff[i];
    }
    return fResult;
}

TsgPolynomialf TsgPolynomialf::operator+(const TsgPolynomialf& other) const
{
    TsgPolynomialf result(std::max(m_iDegree, other.m_iDegree));
    for (int i = 0; i <= m_iDegree; ++i) {
        result[i] += m_afCoeff[i];
    }
    for (int i = 0; i <= other.m_iDegree; ++i) {
        result[i] += other[i];
    }
    return result;
}

TsgPolynomialf TsgPolynomialf::operator-(const TsgPolynomialf& other) const
{
    TsgPolynomialf result(std::max(m_iDegree, other.m_iDegree));
    for (int i = 0; i <= m_iDegree; ++i) {
        result[i] += m_afCoeff[i];
    }
    for (int i = 0; i <= other.m_iDegree; ++i) {
        result[i] -= other[i];
    }
    return result;
}

TsgPolynomialf TsgPolynomialf::operator*(const TsgPolynomialf& other) const
{
    TsgPolynomialf result(m_iDegree + other.m_iDegree);
    for (int i = 0; i <= m_iDegree; ++i) {
        for (int j = 0; j <= other.m_iDegree; ++j) {
            // Equal powers add up: (1 + x)(1 - x) gives 1, 0, -1.
            result[i + j] += m_afCoeff[i] * other[j];
        }
    }
    return result;
}

TsgPolynomialf TsgPolynomialf::GetAntiderivative() const
{
    TsgPolynomialf result(m_iDegree + 1);
    for (int j = 0; j <= m_iDegree; ++j) {
        // Entry 0 keeps its initial zero; 3 + 4x becomes 0, 3, 2.
        result[j + 1] = m_afCoeff[j] / static_cast<float>(j + 1);
    }
    return result;
}
