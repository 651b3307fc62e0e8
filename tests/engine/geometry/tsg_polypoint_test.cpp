/*
 * Checks a point set: construction makes every point active with an index of its own, and a trip
 * through the stream keeps the active count but builds the indices again from the full quantity.
 */
#include "engine/geometry/tsg_polypoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/geometry/geometry_test_helpers.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

std::vector<std::int32_t> indices(const TsgPolypoint& points)
{
    const auto a = points.GetIndices();
    return {a.begin(), a.end()};
}

TEST(TsgPolypoint, DataGivesEveryPointActiveAndAnIndexEach)
{
    TsgSmartPointer<TsgPolypoint> sp =
        new TsgPolypoint(3, newPoints({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}), nullptr, nullptr, nullptr);
    EXPECT_EQ(sp->GetActiveQuantity(), 3);
    EXPECT_EQ(indices(*sp), (std::vector<std::int32_t>{0, 1, 2}));
    // The bound is already derived by construction; no update call comes before it is read.
    EXPECT_GT(sp->GetModelBound().m_fRadius, 0.0f);
    FakeRenderer renderer;
    sp->Draw(&renderer);
    EXPECT_EQ(renderer.Ops(), (std::vector<std::string>{"DrawPolypoint"}));
}

TEST(TsgPolypoint, RoundTripKeepsTheActiveCountAndRebuildsTheIndices)
{
    TsgSmartPointer<TsgPolypoint> sp =
        new TsgPolypoint(4, newPoints({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 1}}), nullptr, nullptr, nullptr);
    // One active point out of four: had the indices followed the active count, the loaded set
    // would hold a single index.
    sp->SetActiveQuantity(1);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(sp.Get());
    auto* pPoints = TsgObject::CastTo<TsgPolypoint>(spLoaded.Get());
    ASSERT_NE(pPoints, nullptr);
    EXPECT_EQ(pPoints->GetActiveQuantity(), 1);
    EXPECT_EQ(indices(*pPoints), (std::vector<std::int32_t>{0, 1, 2, 3}));
    TsgStringTreePtr pTree = pPoints->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(1), "active =  1");
}

} // namespace
