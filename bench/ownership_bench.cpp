// Longer runs of the random sequences of edits, snapshots, copies, restores,
// undo and redo that the suite runs a few thousand of
// (tests/player/sdk/ownership_driver.h), over the player's own kinds, with
// seeds past the suite's. Built with the sanitizers, a run checks as the
// suite does; a sequence that reads other than it must stops the run with
// its seed and steps. Run it as long as wanted with --benchmark_min_time.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/player/sdk/ownership_kinds.h"

namespace {

// One sequence of `steps` steps of each kind a round.
void BM_OwnershipSequences(benchmark::State& state)
{
    const std::vector<ownership_driver::Kind> kinds = ownership_kinds::kinds();
    unsigned seed = 1000000;
    for (auto _ : state) {
        for (const ownership_driver::Kind& kind : kinds) {
            const std::string error = ownership_driver::run(kind, seed, 1, static_cast<int>(state.range(0)));
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        ++seed;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kinds.size()));
}
BENCHMARK(BM_OwnershipSequences)->ArgName("steps")->Arg(40)->Arg(400);

}  // namespace
