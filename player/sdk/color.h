#pragma once

// The player's colour of four floats; no virtual operations.
class ColorC {
public:
    ColorC() = default;
    ColorC(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}

    void assign(const ColorC& other) { *this = other; }

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
