// The loop check's plan and the random graphs its rule is checked on.
//
// BM_RandomLinkGraphs runs the suite's random graphs past its seeds, each
// saved, loaded in four orders and checked; its "broken" counter must stay
// 0 (a long run: --benchmark_min_time=600). BM_PlanLinks times the plan
// alone on large graphs: random links of every kind; a chain whose every
// object also links back to the first, the shape a search per link would
// walk once per link; and a container's controller chain whose every
// morph names one screen polygon on a mesh on that container, each link of
// which looks at the polygon's data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/core/tsg_link_plan.h"
#include "tests/engine/core/links/link_graph.h"
#include "tests/engine/core/links/link_graph_check.h"

namespace {

void BM_RandomLinkGraphs(benchmark::State& state)
{
    std::uint32_t uSeed = 1000000;
    std::int64_t iBroken = 0;
    for (auto _ : state) {
        std::mt19937 random(++uSeed);
        link_graph::Draw draw([&] { return static_cast<std::uint8_t>(random()); });
        link_graph::Graph graph;
        graph.Build(draw);
        const std::string sBroken = link_graph::roundTrip(graph, uSeed);
        if (!sBroken.empty()) {
            ++iBroken;
            std::fprintf(stderr, "seed %u: %s\n", uSeed, sBroken.c_str());
        }
    }
    state.counters["broken"] = static_cast<double>(iBroken);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomLinkGraphs);

std::vector<TsgPlannedLink> randomLinks(std::size_t uObjects)
{
    std::mt19937 random(7);
    std::vector<TsgPlannedLink> aLinks;
    for (std::size_t i = 0; i < 3 * uObjects; ++i) {
        const std::size_t uFrom = random() % uObjects;
        const std::size_t uTo = random() % uObjects;
        const unsigned uKind = random() % 4;
        const TsgLinkRole eRole = uKind == 1 ? TsgLinkRole::DATA : uKind == 2 ? TsgLinkRole::PART : TsgLinkRole::ONWARD;
        aLinks.push_back({uFrom, uTo, eRole, uKind != 0, random() % 2 == 0});
    }
    return aLinks;
}

std::vector<TsgPlannedLink> chainLinkingBack(std::size_t uObjects)
{
    std::vector<TsgPlannedLink> aLinks;
    for (std::size_t v = 0; v + 1 < uObjects; ++v) {
        aLinks.push_back({v, v + 1, TsgLinkRole::PART, true, true});
        aLinks.push_back({v + 1, 0, TsgLinkRole::ONWARD, true, false});
    }
    return aLinks;
}

// Node 0's mesh 1 on container 2, whose controllers 3 .. n - 3 run on into
// each other and each morph into polygon n - 2, on mesh n - 1, on 2.
std::vector<TsgPlannedLink> morphsIntoAPolygonOnTheirData(std::size_t uObjects)
{
    const std::size_t uPolygon = uObjects - 2;
    const std::size_t uMesh = uObjects - 1;
    std::vector<TsgPlannedLink> aLinks{{0, 1, TsgLinkRole::PART, true, true},
                                       {1, 2, TsgLinkRole::DATA, true, false},
                                       {2, 3, TsgLinkRole::PART, true, true},
                                       {uPolygon, uMesh, TsgLinkRole::DATA, true, false},
                                       {uMesh, 2, TsgLinkRole::DATA, true, false}};
    for (std::size_t c = 3; c < uPolygon; ++c) {
        if (c + 1 < uPolygon) {
            aLinks.push_back({c, c + 1, TsgLinkRole::ONWARD, true, true});
        }
        aLinks.push_back({c, uPolygon, TsgLinkRole::ONWARD, true, false});
    }
    return aLinks;
}

void planLinks(benchmark::State& state, std::vector<TsgPlannedLink> (*make)(std::size_t))
{
    const auto uObjects = static_cast<std::size_t>(state.range(0));
    const std::vector<TsgPlannedLink> aLinks = make(uObjects);
    const std::vector<std::size_t> aRoots{0};
    std::size_t uKept = 0;
    for (auto _ : state) {
        const std::vector<bool> abKept = TsgPlanLinks(uObjects, aRoots, aLinks);
        uKept = static_cast<std::size_t>(std::count(abKept.begin(), abKept.end(), true));
        benchmark::DoNotOptimize(uKept);
    }
    state.counters["kept"] = static_cast<double>(uKept);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(aLinks.size()));
}

void BM_PlanLinksRandom(benchmark::State& state) { planLinks(state, randomLinks); }
void BM_PlanLinksChainLinkingBack(benchmark::State& state) { planLinks(state, chainLinkingBack); }
void BM_PlanLinksMorphsIntoAPolygonOnTheirData(benchmark::State& state)
{
    planLinks(state, morphsIntoAPolygonOnTheirData);
}
BENCHMARK(BM_PlanLinksRandom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanLinksChainLinkingBack)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanLinksMorphsIntoAPolygonOnTheirData)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
