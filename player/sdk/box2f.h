#pragma once
#include "player/sdk/vec2f.h"

// The player's 2D box of two corners.
class Box2fC {
public:
    Box2fC() = default;
    Box2fC(const Vec2fC& min, const Vec2fC& max) : min(min), max(max) {}
    Box2fC(const Box2fC&) = default;
    Box2fC& operator=(const Box2fC&) = default;
    virtual ~Box2fC() = default;

    Vec2fC center() const { return (min + max) * 0.5f; }
    Vec2fC size() const { return max - min; }
    // Swaps min and max per axis where min > max.
    Box2fC normalized() const;
    // Clips this box to `other`; a box wholly outside collapses onto the
    // other's nearest edge instead of becoming empty.
    Box2fC intersect(const Box2fC& other) const;

    Vec2fC min;
    Vec2fC max;
};
