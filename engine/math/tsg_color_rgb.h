/*
 * Does component-wise arithmetic on three floats, with each operator working on r, g and b
 * independently. No operator limits its result, so sums can pass 1 and differences can fall below
 * 0 until Clamp or ScaleByMax is called.
 */
#pragma once

// Single-precision RGB colour; element of the colour containers.
class TsgColorRGB {
public:
    constexpr TsgColorRGB() = default;
    constexpr TsgColorRGB(float fR, float fG, float fB) : r(fR), g(fG), b(fB) {}

    constexpr TsgColorRGB operator+(const TsgColorRGB& o) const { return {r + o.r, g + o.g, b + o.b}; }
    constexpr TsgColorRGB operator-(const TsgColorRGB& o) const { return {r - o.r, g - o.g, b - o.b}; }
    // Filters one colour by another: (1, 0.5, 0) * (0.5, 0.5, 0.5) gives (0.5, 0.25, 0).
    constexpr TsgColorRGB operator*(const TsgColorRGB& o) const { return {r * o.r, g * o.g, b * o.b}; }
    constexpr TsgColorRGB operator/(const TsgColorRGB& o) const { return {r / o.r, g / o.g, b / o.b}; }
    constexpr TsgColorRGB operator*(float s) const { return {r * s, g * s, b * s}; }
    friend constexpr TsgColorRGB operator*(float s, const TsgColorRGB& c) { return c * s; }
    constexpr TsgColorRGB operator-() const { return {-r, -g, -b}; }

    constexpr TsgColorRGB& operator+=(const TsgColorRGB& o) { r += o.r; g += o.g; b += o.b; return *this; }
    constexpr TsgColorRGB& operator-=(const TsgColorRGB& o) { r -= o.r; g -= o.g; b -= o.b; return *this; }
    // Each component reads only its own counterpart, so o may be this same object.
    constexpr TsgColorRGB& operator*=(const TsgColorRGB& o) { r *= o.r; g *= o.g; b *= o.b; return *this; }
    constexpr TsgColorRGB& operator/=(const TsgColorRGB& o) { r /= o.r; g /= o.g; b /= o.b; return *this; }
    constexpr TsgColorRGB& operator*=(float s) { r *= s; g *= s; b *= s; return *this; }

    // Exact float comparison without a tolerance; a colour holding a NaN is unequal even to
    // itself.
    constexpr bool operator==(const TsgColorRGB& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const TsgColorRGB& o) const { return !(*this == o); }

    // Each component to [0, 1].
    void Clamp();
    // When the largest component exceeds 1, divides all three by it.
    void ScaleByMax();

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};
