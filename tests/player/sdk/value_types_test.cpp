/*
 * Checks the 2D box and transform types with small hand-worked numbers: boxes are normalised,
 * clipped and measured, and transforms are combined and applied to points. Each test builds its
 * own values and shares no state with the others. Box corners are compared exactly, while
 * transformed points go through a helper that allows a small error.
 */
#include <numbers>

#include <gtest/gtest.h>

#include "player/sdk/box2f.h"
#include "player/sdk/transform2.h"
#include "player/sdk/vec2f.h"

namespace {

// A quarter turn is not exact in float: the cosine of pi/2 comes out near -4e-8 instead of 0, so
// turned points need a tolerance.
void expect_near(const Vec2fC& got, float x, float y)
{
    EXPECT_NEAR(got.x, x, 1e-6f);
    EXPECT_NEAR(got.y, y, 1e-6f);
}

void expect_box(const Box2fC& b, float x0, float y0, float x1, float y1)
{
    EXPECT_EQ(b.min, Vec2fC(x0, y0));
    EXPECT_EQ(b.max, Vec2fC(x1, y1));
}

TEST(Box2f, IntersectClipsAndCollapsesOntoTheNearestEdge)
{
    struct {
        Box2fC a, b;
        float x0, y0, x1, y1;
    } const cases[] = {
        // Wholly outside: collapses onto the other's corner.
        {{{0, 0}, {10, 10}}, {{20, 20}, {30, 30}}, 20, 20, 20, 20},
        {{{20, 20}, {30, 30}}, {{0, 0}, {10, 10}}, 10, 10, 10, 10},
        // Inverted box is normalised first.
        {{{10, 10}, {0, 0}}, {{5, 5}, {20, 20}}, 5, 5, 10, 10},
        // Overlapping: clipped.
        {{{-5, -5}, {5, 5}}, {{0, 0}, {10, 10}}, 0, 0, 5, 5},
        // Outside on x only.
        {{{20, -5}, {30, 5}}, {{0, 0}, {10, 10}}, 10, 0, 10, 5},
        // Inside: unchanged.
        {{{2, 3}, {4, 5}}, {{0, 0}, {10, 10}}, 2, 3, 4, 5},
    };
    for (const auto& c : cases) {
        // Names the failing case, which the assertions inside expect_box cannot tell.
        SCOPED_TRACE(testing::Message() << "(" << c.a.min.x << "," << c.a.min.y << ")-("
                                        << c.a.max.x << "," << c.a.max.y << ")");
        expect_box(c.a.intersect(c.b), c.x0, c.y0, c.x1, c.y1);
    }
}

// Swapping whole corners would not do: (10,0)-(0,10) would become (0,10)-(10,0), which is still
// inverted on y.
TEST(Box2f, NormalizedSwapsEachAxisOnItsOwn)
{
    expect_box(Box2fC({10, 0}, {0, 10}).normalized(), 0, 0, 10, 10);
    expect_box(Box2fC({0, 10}, {10, 0}).normalized(), 0, 0, 10, 10);
    const Box2fC b({1, 2}, {5, 4});
    EXPECT_EQ(b.center(), Vec2fC(3, 3));
    EXPECT_EQ(b.size(), Vec2fC(4, 2));
}

TEST(Transform2, DefaultIsAllZeroNotTheIdentity)
{
    Transform2C t;
    expect_near(t.transform({3, 4}), 0, 0);
    t.set_identity();
    expect_near(t.transform({3, 4}), 3, 4);
}

TEST(Transform2, MultiplyAppliesThisFirstThenTheOther)
{
    Transform2C move, turn, scale;
    move.set_translation({1, 0});
    turn.set_rotation(std::numbers::pi_v<float> / 2);
    scale.set_scale({2, 3});

    // The move takes (0, 0) to (1, 0) and the turn takes that to (0, 1). In the other order the
    // turn leaves the origin in place and only the move shows.
    expect_near(move.multiply(turn).transform({0, 0}), 0, 1);
    expect_near(turn.multiply(move).transform({0, 0}), 1, 0);
    expect_near(turn.transform({1, 0}), 0, 1);

    Transform2C grow_then_move;
    grow_then_move.set_translation({1, 1});
    // (1, 1) is scaled to (2, 3), then moved to (3, 4).
    grow_then_move = scale.multiply(grow_then_move);
    expect_near(grow_then_move.transform({1, 1}), 3, 4);

    Vec2fC p(1, 1);
    grow_then_move.transform_in_place(p);
    expect_near(p, 3, 4);
}

}  // namespace
