#pragma once
#include "player/sdk/vec2f.h"

// 2D affine map: p.x * row0 + p.y * row1 + row2. Default is all zero, not the
// identity.
class Transform2C {
public:
    Transform2C() = default;
    Transform2C(const Transform2C&) = default;
    Transform2C& operator=(const Transform2C&) = default;
    virtual ~Transform2C() = default;

    void assign(const Transform2C& other) { *this = other; }
    void set_identity();
    void set_translation(const Vec2fC& v);
    void set_scale(const Vec2fC& v);
    void set_rotation(float radians);
    // this * other: applies this first, then other.
    Transform2C multiply(const Transform2C& other) const;
    Vec2fC transform(const Vec2fC& p) const;
    void transform_in_place(Vec2fC& p) const { p = transform(p); }

    Vec2fC rows[3];
};
