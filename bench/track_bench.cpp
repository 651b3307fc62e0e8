// Key tracks: evaluation as the show plays them, against the smallest
// track; building key by key through a parameter, per key.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "player/document/mem_chunk_writer.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/float_parameter.h"

namespace {

constexpr int kKeySpacing = 100;

struct ReleaseObject {
    void operator()(DataObjectI* object) const { DataObjectI::release(object); }
};
using Track = std::unique_ptr<AnimControllerC, ReleaseObject>;
using Parameter = std::unique_ptr<FloatParameterC, ReleaseObject>;

// Loaded from chunks, so that the keys are sorted and prepared once.
Track make_track(int keys)
{
    MemChunkWriterC writer;
    writer.open("", 0);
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
        key.set_time(i * kKeySpacing);
        key.set_flags(AnimKeyC::FLAG_SMOOTH);
        writer.begin_chunk(AnimControllerC::CHUNK_FLOAT_KEY, 1);
        key.save(&writer);
        writer.end_chunk();
    }
    writer.close();
    Track track(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    MemChunkReaderC reader;
    if (reader.open_memory(writer.data(), static_cast<uint32_t>(writer.size()), "", 0) != CHUNK_OK ||
        track->load(&reader) != CHUNK_OK || track->get_key_count() != keys)
        std::abort();
    return track;
}

// Playback: each call a little later than the one before, over the track.
void BM_TrackEvaluatePlayback(benchmark::State& state)
{
    const Track track = make_track(static_cast<int>(state.range(0)));
    const int span = track->get_last_time();
    int time = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        float value = 0.0f;
        track->get_float(value, time);
        sum += value;
        time += 17;
        if (time > span)
            time -= span;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackEvaluatePlayback)->Arg(2)->Arg(1000)->Arg(100000);

// Seeking: times anywhere on the track.
void BM_TrackEvaluateSeek(benchmark::State& state)
{
    const Track track = make_track(static_cast<int>(state.range(0)));
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> anywhere(0, track->get_last_time());
    std::vector<int> times(4096);
    for (int& t : times)
        t = anywhere(rng);
    size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        float value = 0.0f;
        track->get_float(value, times[i++ & 4095]);
        sum += value;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackEvaluateSeek)->Arg(2)->Arg(1000)->Arg(100000);

// An animated parameter given one value after another at later times, as an
// editor records them: one key each.
void BM_TrackBuildKeyByKey(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Parameter p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
        p->add_flags(ParameterI::FLAG_ANIMATED);
        for (int i = 0; i < keys; ++i) {
            const float v = static_cast<float>(i % 7);
            p->set_value(i * kKeySpacing, &v);
        }
        benchmark::DoNotOptimize(p->get_controller()->get_key_count());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_TrackBuildKeyByKey)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
