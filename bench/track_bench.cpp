// Key tracks in the two forms a track takes: loaded from a document (its
// value keys packed, the track nested in a chunk as documents hold it) and
// key objects (edited, or loaded outside any chunk). Each figure has its
// floor in the same run: a bare binary search over the same key times at the
// same times, and the smallest track.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "engine/animation/tsg_float_key_track.h"
#include "engine/animation/tsg_quat_key_track.h"
#include "player/document/mem_chunk_writer.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/float_parameter.h"

namespace {

// Dense keys: at 60 frames a second a frame moves about four of them.
constexpr int kKeySpacing = 16;
constexpr int kTicksPerFrame = 64;
// The chunk a document nests a track in.
constexpr uint32_t kOuterChunk = 0x7000;
// Random times: more than the caches hold at the largest track.
constexpr size_t kProbeCount = size_t(1) << 16;

enum Form { PACKED = 0, OBJECTS = 1 };

struct ReleaseObject {
    void operator()(DataObjectI* object) const { DataObjectI::release(object); }
};
using Track = std::unique_ptr<AnimControllerC, ReleaseObject>;
using Parameter = std::unique_ptr<FloatParameterC, ReleaseObject>;

constexpr int kLargest = 1000000;

// Dense keys; the smallest track spans what the largest spans, so that its
// figure is that of a time between two keys, not of a hold past the end.
int key_time(int i, int keys) { return keys > 2 ? i * kKeySpacing : i * kKeySpacing * (kLargest - 1); }

Track make_track(int keys, Form form)
{
    MemChunkWriterC writer;
    writer.open("", 0);
    if (form == PACKED)
        writer.begin_chunk(kOuterChunk, 1);
    writer.begin_chunk(AnimControllerC::CHUNK_HEADER, 1);
    const uint8_t header[4] = {1, AnimControllerC::TYPE_FLOAT, AnimControllerC::MODE_HOLD,
                               AnimControllerC::MODE_HOLD};
    writer.write(header, sizeof header);
    writer.end_chunk();
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int i = 0; i < keys; ++i) {
        FloatAnimKeyC key(1);
        const float v = value(rng);
        key.set_value(&v);
        key.set_time(key_time(i, keys));
        key.set_flags(AnimKeyC::FLAG_SMOOTH);
        writer.begin_chunk(AnimControllerC::CHUNK_FLOAT_KEY, 1);
        key.save(&writer);
        writer.end_chunk();
    }
    if (form == PACKED)
        writer.end_chunk();
    writer.close();
    Track track(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    MemChunkReaderC reader;
    if (reader.open_memory(writer.data(), static_cast<uint32_t>(writer.size()), "", 0) != CHUNK_OK)
        std::abort();
    if (form == PACKED && reader.open_chunk() != CHUNK_OK)
        std::abort();
    if (track->load(&reader) != CHUNK_OK || track->get_key_count() != keys)
        std::abort();
    return track;
}

std::vector<int> random_times(int last)
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> anywhere(0, last);
    std::vector<int> times(kProbeCount);
    for (int& t : times)
        t = anywhere(rng);
    return times;
}

// Random times: a seek anywhere on the track.
void seek_at_random(benchmark::State& state, const AnimControllerC& track)
{
    const std::vector<int> times = random_times(track.get_last_time());
    size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        float value = 0.0f;
        track.get_float(value, times[i++ & (kProbeCount - 1)]);
        sum += value;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_TrackSeek(benchmark::State& state)
{
    const Track track = make_track(static_cast<int>(state.range(1)), Form(state.range(0)));
    seek_at_random(state, *track);
}
BENCHMARK(BM_TrackSeek)->ArgNames({"objects", "keys"})->ArgsProduct({{PACKED, OBJECTS}, {2, 1000, 100000, kLargest}});

// Random times on a track of key objects after keys elsewhere were edited
// through their objects: one in another track, one in none. Neither is this
// track's, so it seeks as if nothing happened; its floors are those of the
// seek above.
void BM_TrackSeekAfterUnrelatedEdit(benchmark::State& state)
{
    const Track track = make_track(static_cast<int>(state.range(0)), OBJECTS);
    const Track other = make_track(1000, OBJECTS);
    const float v = 0.5f;
    static_cast<FloatAnimKeyC*>(other->get_key(500))->set_value(&v);
    FloatAnimKeyC loose(1);
    loose.set_value(&v);
    seek_at_random(state, *track);
}
BENCHMARK(BM_TrackSeekAfterUnrelatedEdit)->ArgName("keys")->Arg(100000)->Arg(kLargest);

// The floor of a seek: std::upper_bound over the same key times at the same
// random times.
void BM_BareSearch(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    std::vector<int> key_times(static_cast<size_t>(keys));
    for (int k = 0; k < keys; ++k)
        key_times[size_t(k)] = key_time(k, keys);
    const std::vector<int> times = random_times(key_times.back());
    size_t i = 0;
    long sum = 0;
    for (auto _ : state) {
        sum += std::upper_bound(key_times.begin(), key_times.end(), times[i++ & (kProbeCount - 1)]) -
               key_times.begin();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSearch)->Arg(2)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(kLargest);

// find_key at random times over key objects, with none or 5 of the keys
// moved through their objects (each still between its neighbours), more than
// the track's record of edits names: its floor is the bare search above.
void BM_TrackFindKey(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(1));
    const Track track = make_track(keys, OBJECTS);
    for (int k = 0; k < state.range(0); ++k) {
        AnimKeyC* key = track->get_key(keys / 7 * (k + 1));
        key->set_time(key->get_time() + 1);
    }
    const std::vector<int> times = random_times(track->get_last_time());
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state)
        found += track->find_key(times[i++ & (kProbeCount - 1)]) != nullptr;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackFindKey)->ArgNames({"moved", "keys"})->ArgsProduct({{0, 5}, {10000, 100000}});

// Keys dragged as an editor drags them: a different key moved each step,
// then find_key at its new time. The move keeps the key's place (one tick)
// or takes it past its neighbour (a spacing and a tick; every key has moved
// once before any moves again, and the next round moves them back). Its
// floor is the bare search above at the same count.
void BM_TrackDragKeys(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(1));
    const int step = state.range(0) != 0 ? kKeySpacing + 1 : 1;
    const Track track = make_track(keys, OBJECTS);
    (void)track->find_key(0);
    // A prime none of the counts shares a factor with: every key in turn.
    constexpr int kStride = 7919;
    int k = 0;
    int moved = 0;
    int direction = 1;
    int64_t found = 0;
    for (auto _ : state) {
        AnimKeyC* key = track->get_key(k);
        const int time = key->get_time() + direction * step;
        key->set_time(time);
        found += track->find_key(time) == key;
        k = (k + kStride) % keys;
        if (++moved == keys) {
            moved = 0;
            direction = -direction;
        }
    }
    if (found != int64_t(state.iterations()))
        state.SkipWithError("a dragged key was not found");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackDragKeys)->ArgNames({"passes", "keys"})->ArgsProduct({{0, 1}, {1000, 10000, 100000}});

// Playback at 60 frames a second, wrapping at the end: over dense keys, a
// frame moves about four.
void BM_TrackPlayback(benchmark::State& state)
{
    const Track track = make_track(static_cast<int>(state.range(1)), Form(state.range(0)));
    const int span = track->get_last_time();
    int time = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        float value = 0.0f;
        track->get_float(value, time);
        sum += value;
        time += kTicksPerFrame;
        if (time > span)
            time -= span;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackPlayback)->ArgNames({"objects", "keys"})->ArgsProduct({{PACKED, OBJECTS}, {2, kLargest}});

// A float parameter whose track took `keys` values, one set_value a key.
Parameter animated_by_sets(int keys)
{
    Parameter p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    for (int i = 0; i < keys; ++i) {
        const float v = static_cast<float>(i % 7);
        p->set_value(key_time(i, keys), &v);
    }
    return p;
}

// An animated parameter given one value after another at later times, as an
// editor records them: one key each. Per key.
void BM_TrackBuildKeyByKey(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Parameter p = animated_by_sets(keys);
        benchmark::DoNotOptimize(p->get_controller()->get_key_count());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_TrackBuildKeyByKey)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

// A track built as the engine's controllers build theirs: each key added,
// then its value and flags set through its object. Per key; the values set
// through the parameter above are its floor.
void BM_TrackBuildAddKeyThenSetters(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Track track(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
        for (int i = 0; i < keys; ++i) {
            auto* key = static_cast<FloatAnimKeyC*>(track->add_key(key_time(i, keys)));
            const float v = static_cast<float>(i % 7);
            key->set_value(&v);
            key->set_flags(i % 3 == 0 ? AnimKeyC::FLAG_LINEAR : AnimKeyC::FLAG_SMOOTH);
        }
        track->prepare();
        benchmark::DoNotOptimize(track->get_key_count());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_TrackBuildAddKeyThenSetters)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

// A parameter whose track loaded keys at `times` (linear, one component).
Parameter loaded_parameter(const std::vector<int>& times)
{
    MemChunkWriterC writer;
    writer.open("", 0);
    writer.begin_chunk(kOuterChunk, 1);
    writer.begin_chunk(AnimControllerC::CHUNK_HEADER, 1);
    const uint8_t header[4] = {1, AnimControllerC::TYPE_FLOAT, AnimControllerC::MODE_HOLD,
                               AnimControllerC::MODE_HOLD};
    writer.write(header, sizeof header);
    writer.end_chunk();
    for (size_t i = 0; i < times.size(); ++i) {
        FloatAnimKeyC key(1);
        const float v = static_cast<float>(i);
        key.set_value(&v);
        key.set_time(times[i]);
        key.set_flags(AnimKeyC::FLAG_SMOOTH);
        writer.begin_chunk(AnimControllerC::CHUNK_FLOAT_KEY, 1);
        key.save(&writer);
        writer.end_chunk();
    }
    writer.end_chunk();
    writer.close();
    Parameter p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    MemChunkReaderC reader;
    if (reader.open_memory(writer.data(), static_cast<uint32_t>(writer.size()), "", 0) != CHUNK_OK ||
        reader.open_chunk() != CHUNK_OK || p->get_controller()->load(&reader) != CHUNK_OK)
        std::abort();
    return p;
}

// A loaded track of keys 0, 10, 10, 20 (a tie) or 0, 10, 15, 20 (none), then
// one value after another at later times: each new key changes the span,
// which the two keys at 10 read. Per key; the track without the tie, and the
// smaller count, are its floor.
void BM_TrackAppendBesideTie(benchmark::State& state)
{
    const bool tie = state.range(0) != 0;
    const int keys = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        Parameter p = loaded_parameter({0, 10, tie ? 10 : 15, 20});
        state.ResumeTiming();
        for (int i = 0; i < keys; ++i) {
            const float v = static_cast<float>(i % 7);
            p->set_value(30 + 10 * i, &v);
        }
        benchmark::DoNotOptimize(p->get_controller()->get_key_count());
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_TrackAppendBesideTie)
    ->ArgNames({"tie", "keys"})
    ->ArgsProduct({{0, 1}, {1000, 64000}})
    ->Unit(benchmark::kMillisecond);

// A key's shape changed through its object (one setter, or five: value,
// tension, continuity, bias and ease in, as a key dialog sets them), then a
// value set through the parameter at another key: the track prepares around
// both. Per edit; the one-setter row is the floor.
void BM_TrackKeyShapeThenSet(benchmark::State& state)
{
    const int setters = static_cast<int>(state.range(0));
    const int keys = static_cast<int>(state.range(1));
    Parameter p = animated_by_sets(keys);
    AnimControllerC* track = p->get_controller();
    int k = 0;
    for (auto _ : state) {
        k = (k + 7919) % keys;
        auto* key = static_cast<FloatAnimKeyC*>(track->get_key(k));
        const float v = static_cast<float>(k % 5);
        key->set_value(&v);
        if (setters > 1) {
            key->set_tension(0.25f);
            key->set_continuity(-0.25f);
            key->set_bias(0.5f);
            key->set_ease_in(0.1f);
        }
        p->set_value(key_time((k + keys / 2) % keys, keys), &v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackKeyShapeThenSet)->ArgNames({"setters", "keys"})->ArgsProduct({{1, 5}, {64000}});

// Values set one after another at the times of keys there are, on a track
// with one key moved through its object past its neighbour (keys out of
// order) or none: each set finds its key first. Per set; the track in order,
// and the smaller count, are its floor.
void BM_TrackSetAtKeysOutOfOrder(benchmark::State& state)
{
    const bool moved = state.range(0) != 0;
    const int keys = static_cast<int>(state.range(1));
    Parameter p = animated_by_sets(keys);
    AnimControllerC* track = p->get_controller();
    if (moved)
        track->get_key(keys / 2)->set_time(key_time(keys / 2 + 1, keys) + kKeySpacing / 2);
    int k = 0;
    for (auto _ : state) {
        k = (k + 7919) % keys;
        const float v = static_cast<float>(k % 5);
        p->set_value(track->get_key(k)->get_time(), &v);
    }
    if (track->get_key_count() != keys)
        std::abort();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackSetAtKeysOutOfOrder)->ArgNames({"moved", "keys"})->ArgsProduct({{0, 1}, {1000, 64000}});

// The engine's rotation track at random times; its floor is the 2-key track
// and the bare search above.
void BM_QuatTrackSeek(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    TsgQuatKeyTrack track(TsgQuatKeyTrack::LINEAR_KEYS + 1);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    for (int k = 0; k < keys; ++k) {
        TsgQuatKey* key = track.AddKey();
        const float a = angle(rng);
        key->SetValue(TsgQuaternionf(std::cos(a / 2), std::sin(a / 2), 0.0f, 0.0f));
        key->SetTime(key_time(k, keys));
    }
    track.SortKeys();
    track.Prepare();
    const std::vector<int> times = random_times(track.GetLastKeyTime());
    size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        sum += track.Evaluate(times[i++ & (kProbeCount - 1)]).w;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuatTrackSeek)->Arg(2)->Arg(1000)->Arg(100000)->Arg(kLargest);

// The engine's morph (float) track at random times: the keys and weights
// of the blend, before any vertex is touched. Floors as above.
void BM_FloatTrackSeek(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    TsgFloatKeyTrack track(TsgFloatKeyTrack::INDEX_KEYS);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> tangent(-1.0f, 1.0f);
    for (int k = 0; k < keys; ++k) {
        TsgFloatKey* key = track.AddKey();
        key->SetTime(key_time(k, keys));
        key->SetTension(tangent(rng));
        key->SetInA(tangent(rng));
        key->SetInB(tangent(rng));
        key->SetOutA(tangent(rng));
        key->SetOutB(tangent(rng));
    }
    track.SortKeys();
    track.Prepare();
    const std::vector<int> times = random_times(track.GetLastKeyTime());
    size_t i = 0;
    float sum = 0.0f;
    TsgFloatKeyTrack::Contribution contributions[4];
    for (auto _ : state) {
        const int count = track.GetContributions(times[i++ & (kProbeCount - 1)], contributions);
        sum += contributions[count - 1].fWeight;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatTrackSeek)->Arg(2)->Arg(100000)->Arg(kLargest);

}  // namespace
