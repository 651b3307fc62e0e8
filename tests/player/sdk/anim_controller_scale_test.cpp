// Large key tracks: the keys found and prepared locally must give what a
// plain walk over every key gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/undo_recorder.h"
#include "track_builder.h"

namespace {

// Drops every snapshot: attached, it makes every step of a track prepare
// all of its keys.
class DiscardingUndoC : public UndoRecorderI {
public:
    void record_snapshot(DocObjectI* snapshot) override { DataObjectI::release(snapshot); }
    void record_event(DocObjectI* object, int event) override
    {
        if (event == EVENT_REMOVED)
            DataObjectI::release(object);
    }
};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The edits a parameter makes when a value is set at a time, with a key of
// given flags and shape.
struct Edit {
    int time;
    float value;
    int flags;
    float tension;
    float continuity;
    float bias;
    bool second_key;  // another key at the same time rather than the same key
};

void apply(AnimControllerC& track, const Edit& e)
{
    AnimKeyC* key = e.second_key ? nullptr : track.find_key(e.time);
    if (!key)
        key = track.add_key(e.time);
    auto* value_key = static_cast<FloatAnimKeyC*>(key);
    const float values[4] = {e.value, 0.5f * e.value, -e.value, 1.0f};
    value_key->set_value(values);
    value_key->set_flags(e.flags);
    value_key->set_tension(e.tension);
    value_key->set_continuity(e.continuity);
    value_key->set_bias(e.bias);
    track.prepare_key(key);
}

std::vector<Edit> random_edits(std::uint32_t seed, int count, int time_range, bool ascending)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> time(0, time_range);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::uniform_real_distribution<float> shape(-0.5f, 0.5f);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<Edit> edits;
    int t = 0;
    for (int i = 0; i < count; ++i) {
        t = ascending ? t + 1 + percent(rng) % 7 : time(rng);
        const int p = percent(rng);
        const int flags = p < 60 ? AnimKeyC::FLAG_SMOOTH : p < 85 ? AnimKeyC::FLAG_LINEAR : AnimKeyC::FLAG_STEP;
        edits.push_back({t, value(rng), flags, shape(rng), shape(rng), shape(rng), percent(rng) < 4});
    }
    return edits;
}

TEST(AnimControllerScale, KeyByKeyEditsPrepareLikeTheWholeTrack)
{
    struct Case {
        std::uint32_t seed;
        int count;
        int time_range;
        bool ascending;
        int start_mode;
        int end_mode;
    };
    const Case cases[] = {
        {1, 400, 3000, false, AnimControllerC::MODE_HOLD, AnimControllerC::MODE_HOLD},
        {2, 400, 300, false, AnimControllerC::MODE_CYCLE, AnimControllerC::MODE_CYCLE},
        {3, 400, 0, true, AnimControllerC::MODE_REPEAT, AnimControllerC::MODE_CYCLE},
        {4, 400, 0, true, AnimControllerC::MODE_CYCLE, AnimControllerC::MODE_HOLD},
        {5, 60, 20, false, AnimControllerC::MODE_CYCLE, AnimControllerC::MODE_REPEAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Owned<AnimControllerC> local(AnimControllerC::create(AnimControllerC::TYPE_COLOR));
        Owned<AnimControllerC> whole(AnimControllerC::create(AnimControllerC::TYPE_COLOR));
        DiscardingUndoC undo;
        whole->begin_edit(&undo);
        for (AnimControllerC* track : {local.get(), whole.get()}) {
            track->set_start_ort(c.start_mode);
            track->set_end_ort(c.end_mode);
        }
        int differing = 0;
        for (const Edit& e : random_edits(c.seed, c.count, c.time_range, c.ascending)) {
            apply(*local, e);
            apply(*whole, e);
            ASSERT_EQ(local->get_key_count(), whole->get_key_count());
            // The keys whose tangents a step may change; checked as it goes,
            // since a difference at the ends would spread.
            for (int i = 0; i < local->get_key_count(); ++i) {
                float a[12], b[12];
                const auto* ka = static_cast<FloatAnimKeyC*>(local->get_key(i));
                const auto* kb = static_cast<FloatAnimKeyC*>(whole->get_key(i));
                ka->get_value(a);
                ka->get_in_tangent(a + 4);
                ka->get_out_tangent(a + 8);
                kb->get_value(b);
                kb->get_in_tangent(b + 4);
                kb->get_out_tangent(b + 8);
                for (int j = 0; j < 12; ++j)
                    differing += same_bits(a[j], b[j]) ? 0 : 1;
            }
        }
        whole->set_undo(nullptr);
        EXPECT_EQ(differing, 0);
        for (int t = -50; t < local->get_last_time() + 50; t += 3) {
            float a[4], b[4];
            local->get_values(a, t);
            whole->get_values(b, t);
            for (int j = 0; j < 4; ++j)
                ASSERT_TRUE(same_bits(a[j], b[j])) << t;
        }
    }
}

// The value of a track by a walk over all its keys; ease is zero on every key.
float reference_value(const AnimControllerC& track, int time)
{
    const int n = track.get_key_count();
    const auto* first = static_cast<FloatAnimKeyC*>(track.get_key(0));
    const auto* last = static_cast<FloatAnimKeyC*>(track.get_key(n - 1));
    float v = 0.0f;
    if (time <= first->get_time()) {
        first->get_value(&v);
        return v;
    }
    if (time >= last->get_time()) {
        last->get_value(&v);
        return v;
    }
    int i = 0;
    for (int k = 0; k < n; ++k) {
        if (track.get_key(k)->get_time() <= time)
            i = k;
    }
    const auto* k0 = static_cast<FloatAnimKeyC*>(track.get_key(i));
    const auto* k1 = static_cast<FloatAnimKeyC*>(track.get_key(i + 1));
    float p0, p1, out0, in1;
    k0->get_value(&p0);
    k1->get_value(&p1);
    k0->get_out_tangent(&out0);
    k1->get_in_tangent(&in1);
    if (k0->get_flags() & AnimKeyC::FLAG_STEP)
        return p0;
    const float u = static_cast<float>(time - k0->get_time()) / static_cast<float>(k1->get_time() - k0->get_time());
    if ((k0->get_flags() & AnimKeyC::FLAG_LINEAR) && (k1->get_flags() & (AnimKeyC::FLAG_LINEAR | AnimKeyC::FLAG_STEP)))
        return p0 + u * (p1 - p0);
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * p0 + (-2.0f * u3 + 3.0f * u2) * p1 + (u3 - 2.0f * u2 + u) * out0 +
           (u3 - u2) * in1;
}

TEST(AnimControllerScale, HundredThousandKeysEvaluateAsAWalkOverAllKeys)
{
    constexpr int kKeys = 100000;
    // A track this short is prepared and copied whole at every add.
    constexpr int kCopiesWhileShort = 64;
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    std::uniform_int_distribution<int> gap(1, 9);
    std::uniform_int_distribution<int> percent(0, 99);
    int t = -5000;
    for (int i = 0; i < kKeys; ++i) {
        t += gap(rng);
        auto* key = static_cast<FloatAnimKeyC*>(track->add_key(t));
        const float v = value(rng);
        key->set_value(&v);
        const int p = percent(rng);
        key->set_flags(p < 50 ? AnimKeyC::FLAG_SMOOTH : p < 90 ? AnimKeyC::FLAG_LINEAR : AnimKeyC::FLAG_STEP);
        // Each add catches up with the setters on the key before: past the
        // first few keys, none copies every key's time again (which, once a
        // key, would make the build quadratic).
        ASSERT_LE(track->times_copied(), uint64_t(kCopiesWhileShort)) << "after key " << i;
        // And finds the key before where its time says, in a step or two.
        ASSERT_LE(track->keys_stepped(), 2u * uint64_t(i + 1)) << "after key " << i;
    }
    track->prepare();
    ASSERT_EQ(track->get_key_count(), kKeys);
    const int first = track->get_first_time();
    const int last = track->get_last_time();
    // Random times, then a playback sweep that walks from segment to segment.
    std::vector<int> times;
    std::uniform_int_distribution<int> anywhere(first - 100, last + 100);
    for (int i = 0; i < 300; ++i)
        times.push_back(anywhere(rng));
    for (int i = first - 3; i < first + 4000; i += 1)
        times.push_back(i);
    for (int i = last - 2000; i < last + 3; i += 7)
        times.push_back(i);
    // The reference walks every key: a sample of the sweep keeps it short.
    int checked = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        float got = 0.0f;
        track->get_float(got, times[i]);
        if (i < 300 || i % 10 == 0) {
            ASSERT_FLOAT_EQ(got, reference_value(*track, times[i])) << times[i];
            ++checked;
        }
    }
    EXPECT_GT(checked, 700);
}

TEST(AnimControllerScale, FindKeyAndStepValueOnALongFileTrack)
{
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_FILE));
    for (int i = 0; i < 5000; ++i) {
        auto* key = static_cast<FileAnimKeyC*>(track->add_key(i * 4));
        key->set_time_offset(i);
    }
    // A second key at one time comes after the first.
    auto* twin = static_cast<FileAnimKeyC*>(track->add_key(400));
    twin->set_time_offset(-1);
    EXPECT_EQ(static_cast<FileAnimKeyC*>(track->find_key(400))->get_time_offset(), 100);
    EXPECT_EQ(track->find_key(401), nullptr);
    EXPECT_EQ(track->get_key(101), twin);
    struct Case {
        int time;
        int local_time;
    };
    // local time = time + offset - key time, from the last key not later.
    for (const Case& c : {Case{403, 2}, Case{400, -1}, Case{7, 4}, Case{19999, 5002}, Case{0, 0}}) {
        FileHandleC* handle = nullptr;
        int local = -99;
        track->get_step_value(handle, local, c.time);
        EXPECT_EQ(local, c.local_time) << c.time;
    }
}

}  // namespace
