// An undo and a redo of one key on a track of key objects: the track
// restored from its own snapshot, which differs from it by one key. Beside
// it, in the same run, the snapshot of the same track and a bare copy of its
// key pointers, the floor of any restore that hands back a list.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"

namespace {

constexpr int kKeySpacing = 16;

struct ReleaseObject {
    void operator()(DataObjectI* object) const { DataObjectI::release(object); }
};
using Track = std::unique_ptr<AnimControllerC, ReleaseObject>;
using Snapshot = std::unique_ptr<DocObjectI, ReleaseObject>;

// `keys` key objects, prepared.
Track make_track(int keys)
{
    Track track(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    for (int k = 0; k < keys; ++k) {
        auto* key = static_cast<FloatAnimKeyC*>(track->add_key(k * kKeySpacing));
        const float value = float(k % 7);
        key->set_value(&value);
    }
    track->prepare();
    return track;
}

// Undo and redo in turn: each a restore from a snapshot one key away.
void BM_TrackUndoOneKey(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Track track = make_track(keys);
    Snapshot before(track->clone());
    track->add_key(keys / 2 * kKeySpacing + kKeySpacing / 2);
    Snapshot after(track->clone());
    bool undo = true;
    for (auto _ : state) {
        track->restore(undo ? before.get() : after.get());
        undo = !undo;
    }
    benchmark::DoNotOptimize(track->get_key_count());
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_TrackUndoOneKey)->ArgName("keys")->Arg(1000)->Arg(10000)->Arg(100000);

// The snapshot an undo history takes before the edit.
void BM_TrackSnapshot(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Track track = make_track(keys);
    std::vector<Snapshot> made;
    for (auto _ : state) {
        made.emplace_back(track->clone());
        if (made.size() == 16) {
            state.PauseTiming();
            made.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_TrackSnapshot)->ArgName("keys")->Arg(1000)->Arg(10000)->Arg(100000);

void BM_KeyPointerCopy(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Track track = make_track(keys);
    std::vector<AnimKeyC*> pointers;
    for (int k = 0; k < keys; ++k)
        pointers.push_back(track->get_key(k));
    for (auto _ : state) {
        std::vector<AnimKeyC*> copy(pointers);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_KeyPointerCopy)->ArgName("keys")->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
