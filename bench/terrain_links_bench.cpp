// The KRT player's first frame over a square grid of terrain pages: finding
// and linking the neighbours, beside the floor of the same links made
// straight from the known grid (no finding); and the links made per page
// where many pages share a place, beside the grid's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/geometry/tsg_terrain_page.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_terrain_links.h"

namespace {

// side x side pages of size 3, row by row under one root, each set in its
// own slot (attaching looks for the first free one).
struct Grid {
    TsgSmartPointer<TsgNode> root;
    std::vector<TsgTerrainPage*> pages;
    int side = 0;

    explicit Grid(std::int64_t count)
        : side(static_cast<int>(std::lround(std::sqrt(static_cast<double>(count)))))
    {
        root = new TsgNode(side * side);
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                auto* page = new TsgTerrainPage(3, std::vector<std::uint16_t>(9, 7), 2.0f * static_cast<float>(c),
                                                2.0f * static_cast<float>(r), 0.0f, 1.0f, 1.0f);
                root->SetChild(r * side + c, page);
                pages.push_back(page);
            }
        }
    }
};

void BM_TerrainLinksCollect(benchmark::State& state)
{
    Grid grid(state.range(0));
    KrtTerrainLinksC links;
    for (auto _ : state) {
        links.collect(grid.root.Get());
        benchmark::DoNotOptimize(links.links().data());
        state.PauseTiming();
        links.collect(nullptr);
        state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<std::int64_t>(grid.pages.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.pages.size()));
}
BENCHMARK(BM_TerrainLinksCollect)
    ->Arg(6250)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

// The floor: the same pages walked, and the same links made and undone by
// their known places in the grid.
void BM_TerrainLinksKnownGrid(benchmark::State& state)
{
    Grid grid(state.range(0));
    const int n = grid.side;
    for (auto _ : state) {
        std::vector<TsgTerrainPage*> found;
        for (std::int32_t i = 0; i < grid.root->GetQuantity(); ++i)
            found.push_back(TsgObject::CastTo<TsgTerrainPage>(grid.root->GetChild(i).Get()));
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                TsgTerrainPage* page = found[static_cast<std::size_t>(r * n + c)];
                if (c + 1 < n)
                    page->LinkRight(*found[static_cast<std::size_t>(r * n + c + 1)]);
                if (r + 1 < n)
                    page->LinkBelow(*found[static_cast<std::size_t>((r + 1) * n + c)]);
            }
        }
        benchmark::DoNotOptimize(found.data());
        state.PauseTiming();
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                TsgTerrainPage* page = found[static_cast<std::size_t>(r * n + c)];
                if (c + 1 < n)
                    page->UnlinkRight(*found[static_cast<std::size_t>(r * n + c + 1)]);
                if (r + 1 < n)
                    page->UnlinkBelow(*found[static_cast<std::size_t>((r + 1) * n + c)]);
            }
        }
        state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<std::int64_t>(grid.pages.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.pages.size()));
}
BENCHMARK(BM_TerrainLinksKnownGrid)
    ->Arg(6250)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

// Pages of size 3 (width 2) laid out one way: 0 a square grid, 1 half at
// (0, 0) and half at (2, 0), 2 all at one origin with spacing 0, 3 all at
// (1e8, 1e8), where the width rounds to nothing. links_per_page stays
// about the same from 1k to 8k pages wherever the links follow the pages.
void BM_TerrainLinksPerPage(benchmark::State& state)
{
    const std::int64_t layout = state.range(0);
    const std::int64_t count = state.range(1);
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    TsgSmartPointer<TsgNode> root = new TsgNode(static_cast<std::int32_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        float spacing = 1.0f;
        if (layout == 0) {
            x = 2.0f * static_cast<float>(i % side);
            y = 2.0f * static_cast<float>(i / side);
        } else if (layout == 1) {
            x = 2.0f * static_cast<float>(i % 2);
        } else if (layout == 2) {
            spacing = 0.0f;
        } else {
            x = y = 1e8f;
        }
        root->SetChild(i, new TsgTerrainPage(3, std::vector<std::uint16_t>(9, 7), x, y, 0.0f, 1.0f, spacing));
    }
    KrtTerrainLinksC links;
    std::size_t made = 0;
    for (auto _ : state) {
        links.collect(root.Get());
        made = links.links().size();
        state.PauseTiming();
        links.collect(nullptr);
        state.ResumeTiming();
    }
    state.counters["links_per_page"] = static_cast<double>(made) / static_cast<double>(count);
}
BENCHMARK(BM_TerrainLinksPerPage)
    ->ArgsProduct({{0, 1, 2, 3}, {1000, 8000}})
    ->ArgNames({"layout", "pages"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
