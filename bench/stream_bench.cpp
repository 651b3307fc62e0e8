// Loading a chain of nested nodes from a scene stream: stored deepest first
// (the link pass meets the deepest link first) against root first, the same
// records in the other address order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_node.h"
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

void loadChain(benchmark::State& state, bool bDeepestFirst)
{
    const StreamBytes bytes = nestedNodes(static_cast<int>(state.range(0)), bDeepestFirst);
    for (auto _ : state) {
        TsgStream stream;
        if (!stream.LoadFromBuffer(0, bytes.size(), bytes.data())) {
            state.SkipWithError("the chain does not load");
            break;
        }
        benchmark::DoNotOptimize(stream.GetObjectAt(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadChainRootFirst(benchmark::State& state) { loadChain(state, false); }
void BM_LoadChainDeepestFirst(benchmark::State& state) { loadChain(state, true); }

BENCHMARK(BM_LoadChainRootFirst)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadChainDeepestFirst)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
