/*
 * Owns a coefficient array of fixed length and offers polynomial arithmetic that returns new
 * objects; only assignment changes the degree.
 */
#pragma once

#include <memory>

// A polynomial with float coefficients, lowest degree first.
class TsgPolynomialf {
public:
    explicit TsgPolynomialf(int iDegree = 0);
    TsgPolynomialf(const TsgPolynomialf& other);
    TsgPolynomialf& operator=(const TsgPolynomialf& other);

    int GetDegree() const { return m_iDegree; }
    // i must lie in 0 to GetDegree(); it is not checked.
    float& operator[](int i) { return m_afCoeff[i]; }
    float operator[](int i) const { return m_afCoeff[i]; }

    // Horner evaluation.
    float operator()(float fX) const;
    TsgPolynomialf operator+(const TsgPolynomialf& other) const;
    TsgPolynomialf operator-(const TsgPolynomialf& other) const;
    TsgPolynomialf operator*(const TsgPolynomialf& other) const;
    // The antiderivative with constant term 0.
    TsgPolynomialf GetAntiderivative() const;

private:
    // Must stay declared before the array, whose allocation reads it during construction.
    int m_iDegree;
    std::unique_ptr<float[]> m_afCoeff;
};
