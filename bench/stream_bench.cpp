// Loading a chain of nested nodes from a scene stream: stored deepest first
// (the link pass meets the deepest link first) against root first, the same
// records in the other address order. And gloss maps at a chain's foot all
// holding one node with a chain below it, against the same records with
// the maps holding none: the difference is the loop check's. And n nodes
// each a top-level record of its own, against the root-first chain of n.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/multipass/gloss_map_record_bytes.h"
#include "tests/engine/scene/scene_record_bytes.h"

namespace {

// n nested nodes; the root is top level. Deepest first puts the deepest
// node at the lowest address, root first the root.
StreamBytes nestedNodes(int n, bool bDeepestFirst)
{
    StreamBytes bytes;
    bytes.TopLevel();
    for (int i = 0; i < n; ++i) {
        const auto uAddress = static_cast<std::uint32_t>(bDeepestFirst ? n - i : i + 1);
        std::vector<std::uint32_t> aChild;
        if (i + 1 < n) {
            aChild.push_back(bDeepestFirst ? uAddress - 1 : uAddress + 1);
        }
        nodeFields(bytes, "TsgNode", uAddress, 1, aChild);
    }
    return bytes;
}

// n nodes with no children, each a top-level record.
StreamBytes topLevelNodes(int n)
{
    StreamBytes bytes;
    for (int i = 0; i < n; ++i) {
        bytes.TopLevel();
        nodeFields(bytes, "TsgNode", static_cast<std::uint32_t>(i + 1), 1, {});
    }
    return bytes;
}

void loadBytes(benchmark::State& state, const StreamBytes& bytes, std::int64_t iRecords)
{
    for (auto _ : state) {
        TsgStream stream;
        if (!stream.LoadFromBuffer(0, bytes.size(), bytes.data())) {
            state.SkipWithError("the chain does not load");
            break;
        }
        benchmark::DoNotOptimize(stream.GetObjectAt(0));
    }
    state.SetItemsProcessed(state.iterations() * iRecords);
}

void loadChain(benchmark::State& state, bool bDeepestFirst)
{
    loadBytes(state, nestedNodes(static_cast<int>(state.range(0)), bDeepestFirst), state.range(0));
}

// n nodes in each chain and n maps: 3n + 1 records.
void loadGlossMaps(benchmark::State& state, bool bHeld)
{
    const int n = static_cast<int>(state.range(0));
    loadBytes(state, glossMapsAtChainFoot(n, n, bHeld), 3 * state.range(0) + 1);
}

void BM_LoadChainRootFirst(benchmark::State& state) { loadChain(state, false); }
void BM_LoadChainDeepestFirst(benchmark::State& state) { loadChain(state, true); }

BENCHMARK(BM_LoadChainRootFirst)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadChainDeepestFirst)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_LoadTopLevelNodes(benchmark::State& state)
{
    loadBytes(state, topLevelNodes(static_cast<int>(state.range(0))), state.range(0));
}

BENCHMARK(BM_LoadTopLevelNodes)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_LoadGlossMapsHoldingNone(benchmark::State& state) { loadGlossMaps(state, false); }
void BM_LoadGlossMapsHoldingOneNode(benchmark::State& state) { loadGlossMaps(state, true); }

BENCHMARK(BM_LoadGlossMapsHoldingNone)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGlossMapsHoldingOneNode)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
