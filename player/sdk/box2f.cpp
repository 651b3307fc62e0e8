/*
 * Orders a 2D box's corners per axis and clips one box to another, working on copies so neither
 * input changes.
 */
#include "player/sdk/box2f.h"

#include <utility>

Box2fC Box2fC::normalized() const
{
    Box2fC b(*this);
    if (b.min.x > b.max.x)
        std::swap(b.min.x, b.max.x);
    if (b.min.y > b.max.y)
        std::swap(b.min.y, b.max.y);
    return b;
}

Box2fC Box2fC::intersect(const Box2fC& other) const
{
    // The outside tests rely on min not exceeding max: x from 8 to 5 becomes 5 to 8, which against
    // 0 to 3 collapses to 3 to 3.
    Box2fC b = normalized();
    if (b.max.x < other.min.x)
        b.min.x = b.max.x = other.min.x;
    if (b.max.y < other.min.y)
        b.min.y = b.max.y = other.min.y;
    if (b.min.x > other.max.x)
        b.min.x = b.max.x = other.max.x;
    if (b.min.y > other.max.y)
        b.min.y = b.max.y = other.max.y;
    if (b.min.x < other.min.x)
        b.min.x = other.min.x;
    if (b.min.y < other.min.y)
        b.min.y = other.min.y;
    if (b.max.x > other.max.x)
        b.max.x = other.max.x;
    if (b.max.y > other.max.y)
        b.max.y = other.max.y;
    return b;
}
