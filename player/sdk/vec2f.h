/*
 * Small value type whose arithmetic works component by component and returns a new vector, leaving
 * both operands unchanged.
 */
#pragma once

// The player's 2D float vector. Layout: x, y after the vtable pointer.
class Vec2fC {
public:
    Vec2fC() = default;
    // In x(x) the outer name is the member and the inner one the argument.
    Vec2fC(float x, float y) : x(x), y(y) {}
    Vec2fC(const Vec2fC&) = default;
    Vec2fC& operator=(const Vec2fC&) = default;
    virtual ~Vec2fC() = default;

    void assign(const Vec2fC& other) { x = other.x; y = other.y; }
    static Vec2fC add(const Vec2fC& a, const Vec2fC& b) { return Vec2fC(a.x + b.x, a.y + b.y); }
    Vec2fC operator+(const Vec2fC& other) const { return add(*this, other); }
    Vec2fC operator-(const Vec2fC& other) const { return Vec2fC(x - other.x, y - other.y); }
    Vec2fC negate() const { return Vec2fC(-x, -y); }
    Vec2fC multiply(float f) const { return Vec2fC(x * f, y * f); }
    Vec2fC operator*(float f) const { return multiply(f); }
    // Compares exactly, with no tolerance: 0 equals -0, and a vector with a NaN component is
    // unequal even to itself.
    bool operator==(const Vec2fC& other) const { return x == other.x && y == other.y; }

    float x = 0.0f;
    float y = 0.0f;
};
