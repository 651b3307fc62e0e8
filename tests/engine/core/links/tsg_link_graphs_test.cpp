// Thousands of random graphs, each saved, loaded in the writer's order and
// in three others, and held to the rule (tests/engine/core/links/link_graph_check.h);
// nothing stays alive once graph and streams are gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "tests/engine/core/links/link_graph.h"
#include "tests/engine/core/links/link_graph_check.h"

namespace {

TEST(TsgLinkGraphs, EveryRandomGraphLoadsWithWhatItsRootsReach)
{
    for (std::uint32_t uSeed = 1; uSeed <= 3000; ++uSeed) {
        const int iLive = TsgObject::GetLiveCount();
        {
            std::mt19937 random(uSeed);
            link_graph::Draw draw([&] { return static_cast<std::uint8_t>(random()); });
            link_graph::Graph graph;
            graph.Build(draw);
            EXPECT_EQ(link_graph::roundTrip(graph, uSeed), "") << "seed " << uSeed;
        }
        ASSERT_EQ(TsgObject::GetLiveCount(), iLive) << "seed " << uSeed << ": left alive";
    }
}

}  // namespace
