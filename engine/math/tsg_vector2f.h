#pragma once

// Single-precision 2D vector; element of the texture-coordinate containers.
class TsgVector2f {
public:
    constexpr TsgVector2f() = default;
    constexpr TsgVector2f(float fX, float fY) : x(fX), y(fY) {}

    float x = 0.0f;
    float y = 0.0f;
};
