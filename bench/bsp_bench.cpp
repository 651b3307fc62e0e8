// A BSP build of triangles stacked in parallel planes, taken in two orders:
// bottom first, which splits off one triangle per level, and middle first,
// each list's median leading it, which halves every list. The build takes
// each list's first triangle as its plane, so the two orders of the same
// triangles show what that choice costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/scene/tsg_bsp_tree.h"

namespace {

// Layer i: a triangle in the plane z = i.
void add_layer(TsgBspTree::TriangleList& list, int i)
{
    const float z = static_cast<float>(i);
    const TsgVector3f corners[3] = {{0, 0, z}, {1, 0, z}, {0, 1, z}};
    TsgBspTree::AddTriangle(list, corners, false, nullptr, false, nullptr, false, nullptr);
}

// The layers of [lo, hi) with each half-range's middle ahead of its halves,
// breadth first: every list the build hands a child starts at its median.
std::vector<int> middle_first(int n)
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    std::vector<std::pair<int, int>> ranges{{0, n}};
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const auto [lo, hi] = ranges[r];
        if (lo >= hi) {
            continue;
        }
        const int mid = lo + (hi - lo) / 2;
        order.push_back(mid);
        ranges.emplace_back(lo, mid);
        ranges.emplace_back(mid + 1, hi);
    }
    return order;
}

void build(benchmark::State& state, bool bottom_first)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<int> order = middle_first(n);
    if (bottom_first) {
        for (int i = 0; i < n; ++i) {
            order[static_cast<std::size_t>(i)] = i;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        TsgBspTree::TriangleList list;
        for (const int i : order) {
            add_layer(list, i);
        }
        state.ResumeTiming();
        TsgSmartPointer<TsgBspTree> tree = new TsgBspTree(list);
        benchmark::DoNotOptimize(tree.Get());
        state.PauseTiming();
        tree = nullptr;
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BspStackedBottomFirst(benchmark::State& state)
{
    build(state, true);
}
BENCHMARK(BM_BspStackedBottomFirst)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

// The floor: the same triangles, middle first.
void BM_BspStackedMiddleFirst(benchmark::State& state)
{
    build(state, false);
}
BENCHMARK(BM_BspStackedMiddleFirst)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
