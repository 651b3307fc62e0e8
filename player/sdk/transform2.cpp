/*
 * Builds, combines and applies 2D affine maps on row vectors, with the linear part in rows 0 and 1
 * and the translation in row 2. Each setter starts from the identity, so it replaces the former
 * map.
 */
#include "player/sdk/transform2.h"

#include <cmath>

void Transform2C::set_identity()
{
    rows[0] = Vec2fC(1.0f, 0.0f);
    rows[1] = Vec2fC(0.0f, 1.0f);
    rows[2] = Vec2fC(0.0f, 0.0f);
}

void Transform2C::set_translation(const Vec2fC& v)
{
    set_identity();
    rows[2] = v;
}

void Transform2C::set_scale(const Vec2fC& v)
{
    set_identity();
    rows[0] = Vec2fC(v.x, 0.0f);
    rows[1] = Vec2fC(0.0f, v.y);
}

void Transform2C::set_rotation(float radians)
{
    set_identity();
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // For a quarter turn c is about 0 and s is 1, so (1, 0) maps to about (0, 1).
    rows[0] = Vec2fC(c, s);
    rows[1] = Vec2fC(-s, c);
}

Transform2C Transform2C::multiply(const Transform2C& b) const
{
    Transform2C r;
    for (int i = 0; i < 3; ++i) {
        r.rows[i].x = rows[i].x * b.rows[0].x + rows[i].y * b.rows[1].x;
        r.rows[i].y = rows[i].x * b.rows[0].y + rows[i].y * b.rows[1].y;
    }
    // The loop puts row 2 through b's linear part only; b's translation belongs to this row alone.
    r.rows[2] = r.rows[2] + b.rows[2];
    return r;
}

Vec2fC Transform2C::transform(const Vec2fC& p) const
{
    return Vec2fC(p.x * rows[0].x + p.y * rows[1].x + rows[2].x,
                  p.x * rows[0].y + p.y * rows[1].y + rows[2].y);
}
