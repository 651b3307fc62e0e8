// The key in effect is found by a search over a copy of the key times and by
// stepping forward from the last segment during playback, and evaluated from
// a copy of the key fields: both must give what the key objects give, also
// after a caller moved or changed a key through the object it was handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "track_builder.h"

namespace {

uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float value_at(const AnimControllerC& track, int time)
{
    float v = 0.0f;
    track.get_float(v, time);
    return v;
}

std::vector<KeySpec> random_specs(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    std::vector<KeySpec> specs;
    int time = 0;
    for (int i = 0; i < n; ++i) {
        time += 1 + static_cast<int>(rng() % 40);
        const unsigned kind = rng() % 4;
        const float v = value(rng);
        specs.push_back(kind == 0 ? smooth_key(time, v) : kind == 3 ? step_key(time, v) : linear_key(time, v));
    }
    return specs;
}

// Playback by any stride gives, bit for bit, what a track evaluated at the
// same times in the opposite order (so never stepping forward) gives.
TEST(TrackSearch, PlaybackMatchesSeeksAtEveryStride)
{
    const std::vector<KeySpec> specs = random_specs(300, 7);
    const int last = specs.back().time;
    for (int stride : {1, 3, 17, 40, 64, 150, 333, 2000}) {
        SCOPED_TRACE(stride);
        const auto forward = make_track(AnimControllerC::TYPE_FLOAT, specs);
        const auto backward = make_track(AnimControllerC::TYPE_FLOAT, specs);
        std::vector<int> times;
        for (int t = -50; t < last + 50; t += stride)
            times.push_back(t);
        std::vector<uint32_t> played;
        for (int t : times)
            played.push_back(bits(value_at(*forward, t)));
        for (size_t i = times.size(); i-- > 0;)
            ASSERT_EQ(played[i], bits(value_at(*backward, times[i]))) << "time " << times[i];
    }
}

// Keys moved through their objects, still in order: find_key and evaluation
// follow the objects' times, not the copy made before the move.
TEST(TrackSearch, KeyMovedThroughItsObjectIsFoundWhereItNowIs)
{
    struct Case {
        int index;
        int new_time;
    };
    const Case cases[] = {{1, 150}, {0, -20}, {3, 390}, {2, 201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::vector<KeySpec> specs = {smooth_key(0, 1.0f), smooth_key(100, 4.0f), smooth_key(200, -2.0f),
                                            smooth_key(300, 3.0f), smooth_key(400, 0.5f)};
        auto track = make_track(AnimControllerC::TYPE_FLOAT, specs);
        // Evaluated once before the move, so a search copy exists.
        (void)value_at(*track, 250);
        const int old_time = specs[size_t(c.index)].time;
        AnimKeyC* moved = track->get_key(c.index);
        moved->set_time(c.new_time);
        EXPECT_EQ(track->find_key(c.new_time), moved);
        EXPECT_EQ(track->find_key(old_time), nullptr);

        std::vector<KeySpec> now = specs;
        now[size_t(c.index)].time = c.new_time;
        const auto fresh = make_track(AnimControllerC::TYPE_FLOAT, now);
        // The tangents stay as they were until the track is prepared again.
        track->prepare();
        for (int t = -30; t <= 430; t += 7)
            ASSERT_EQ(bits(value_at(*track, t)), bits(value_at(*fresh, t))) << "time " << t;
    }
}

// A key moved through its object and read before prepare(): a seek back
// to it searches, and the search follows the objects.
TEST(TrackSearch, SeekFollowsAMovedKeyBeforePrepare)
{
    std::vector<KeySpec> specs;
    for (int i = 0; i < 20; ++i)
        specs.push_back(linear_key(i * 100, static_cast<float>(i)));
    auto track = make_track(AnimControllerC::TYPE_FLOAT, specs);
    EXPECT_FLOAT_EQ(value_at(*track, 1850), 18.5f);
    // Key 5 from 500 to 450: 470 now lies between it and key 6.
    track->get_key(5)->set_time(450);
    EXPECT_FLOAT_EQ(value_at(*track, 470), 5.0f + 20.0f / 150.0f);
    EXPECT_FLOAT_EQ(value_at(*track, 430), 4.0f + 30.0f / 50.0f);
}

// Keys added one after another at later times: each is found where it was
// put, and a key between two is found too.
TEST(TrackSearch, AddedKeysAreFound)
{
    auto track = make_track(AnimControllerC::TYPE_FLOAT, {});
    for (int i = 0; i < 600; ++i)
        ASSERT_NE(track->add_key(i * 10), nullptr);
    ASSERT_NE(track->add_key(55), nullptr);
    for (int i = 0; i < 600; ++i)
        ASSERT_NE(track->find_key(i * 10), nullptr) << i;
    ASSERT_NE(track->find_key(55), nullptr);
    EXPECT_EQ(track->find_key(55)->get_time(), 55);
    EXPECT_EQ(track->find_key(56), nullptr);
    track->del_key(3);
    EXPECT_EQ(track->find_key(30), nullptr);
    EXPECT_NE(track->find_key(40), nullptr);
}

// The first key, in list order, at `time`, read from the objects themselves.
AnimKeyC* first_object_at(const AnimControllerC& track, int time)
{
    for (int i = 0; i < track.get_key_count(); ++i) {
        if (track.get_key(i)->get_time() == time)
            return track.get_key(i);
    }
    return nullptr;
}

// Keys dragged through their objects, a different key each step as an editor
// drags them, and looked up after each move: find_key gives the first key in
// list order at the new time and at the old, whether the move kept the key's
// place, took it onto or past its neighbours, or far away; and the track
// evaluates what a copy of its keys does.
TEST(TrackSearch, KeysDraggedOneAfterAnotherAreFoundWhereverTheyWent)
{
    constexpr int kKeys = 64;
    struct Drag {
        const char* name;
        std::function<int(const AnimControllerC&, int)> to;
    };
    const auto time_of = [](const AnimControllerC& track, int i) { return track.get_key(i)->get_time(); };
    const Drag drags[] = {
        {"a tick on", [&](const AnimControllerC& t, int i) { return time_of(t, i) + 1; }},
        {"a tick back", [&](const AnimControllerC& t, int i) { return time_of(t, i) - 1; }},
        {"onto the next key", [&](const AnimControllerC& t, int i) { return time_of(t, (i + 1) % kKeys); }},
        {"just past the next key", [&](const AnimControllerC& t, int i) { return time_of(t, (i + 1) % kKeys) + 1; }},
        {"past three keys before it",
         [&](const AnimControllerC& t, int i) { return time_of(t, (i + kKeys - 3) % kKeys) - 1; }},
        {"anywhere", [](const AnimControllerC&, int i) { return (i * 7919) % (kKeys * 10); }},
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.name);
        std::vector<KeySpec> specs;
        for (int i = 0; i < kKeys; ++i)
            specs.push_back(linear_key(i * 10, static_cast<float>((i * 5) % 9)));
        auto track = make_track(AnimControllerC::TYPE_FLOAT, specs);
        ASSERT_EQ(track->find_key(0), track->get_key(0));
        const uint64_t copied = track->times_copied();
        for (int step = 0; step < 150; ++step) {
            const int i = (step * 37) % kKeys;
            AnimKeyC* key = track->get_key(i);
            const int old_time = key->get_time();
            const int new_time = drag.to(*track, i);
            key->set_time(new_time);
            ASSERT_EQ(track->find_key(new_time), first_object_at(*track, new_time)) << "step " << step;
            ASSERT_EQ(track->find_key(old_time), first_object_at(*track, old_time)) << "step " << step;
        }
        // Each search caught up with the one key moved: no pass over them all.
        EXPECT_EQ(track->times_copied(), copied);
        Owned<AnimControllerC> copy(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
        copy->copy(track.get());
        for (int t = -20; t <= kKeys * 10 + 20; t += 3)
            ASSERT_EQ(bits(value_at(*track, t)), bits(value_at(*copy, t))) << "time " << t;
    }
}

// Keys moved through their objects between two searches: a few are caught
// up with one by one, however often each moved; past what that is worth,
// the first search copies every time again, once, and the next copies none.
TEST(TrackSearch, ASearchCopiesAllTheTimesOnlyAfterManyKeysMoved)
{
    constexpr int kKeys = 256;
    struct Case {
        const char* name;
        int moved;        // keys moved, every `kKeys / moved`-th
        int times;        // moves of each
        uint64_t copies;  // whole copies the first search makes
    };
    const Case cases[] = {
        {"one key", 1, 1, 0},
        {"one key many times", 1, 40, 0},
        {"a few keys", 3, 2, 0},
        {"half the keys", 128, 1, 1},
        {"every key", 256, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KeySpec> specs;
        for (int i = 0; i < kKeys; ++i)
            specs.push_back(linear_key(i * 10, static_cast<float>(i % 7)));
        auto track = make_track(AnimControllerC::TYPE_FLOAT, specs);
        ASSERT_EQ(track->find_key(10), track->get_key(1));
        const uint64_t copied = track->times_copied();
        // Each moved key ends a few ticks later, still in its place.
        for (int k = 0; k < c.moved; ++k) {
            AnimKeyC* key = track->get_key(k * (kKeys / c.moved));
            for (int t = 0; t < c.times; ++t)
                key->set_time(key->get_time() + 1);
        }
        const int last = kKeys / c.moved * (c.moved - 1);
        ASSERT_EQ(track->find_key(last * 10 + c.times), track->get_key(last));
        EXPECT_EQ(track->times_copied() - copied, c.copies) << "first search";
        ASSERT_EQ(track->find_key(0), nullptr);
        ASSERT_EQ(track->find_key(c.times), track->get_key(0));
        ASSERT_EQ(track->find_key(last * 10), nullptr);
        EXPECT_EQ(track->times_copied() - copied, c.copies) << "later searches";
    }
}

// Keys at one time: find_key answers the first in list order, from the live
// track (over its copied times) and from a snapshot (over the objects it
// shares), also once a later key or an earlier one was moved onto them.
TEST(TrackSearch, TiedKeysAnswerTheFirstInTheTrackAndItsSnapshot)
{
    struct Case {
        const char* name;
        int moved;  // -1: none
        int first;
    };
    const Case cases[] = {
        {"two keys at 100", -1, 1},
        {"the last key moved onto them", 3, 1},
        {"the first key moved onto them", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto track = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, 0.0f), linear_key(100, 1.0f),
                                                              linear_key(100, 2.0f), linear_key(200, 3.0f)});
        ASSERT_EQ(float_key(*track, 2)->value_at(0), 2.0f);
        (void)value_at(*track, 150);
        if (c.moved >= 0)
            track->get_key(c.moved)->set_time(100);
        Owned<AnimControllerC> snapshot(static_cast<AnimControllerC*>(track->clone()));
        AnimKeyC* first = track->get_key(c.first);
        EXPECT_EQ(track->find_key(100), first) << "live";
        EXPECT_EQ(snapshot->find_key(100), first) << "snapshot";
    }
}

// A key changed through its object, in any of the ways a caller can: the
// track evaluates what the objects now hold (as a copy of it made after the
// change does), not the fields it copied before. Evaluated before the change,
// so the copy of the fields exists; after it, another key is prepared, which
// prepares (and copies) the whole track, as a key other than the one
// prepared was changed.
TEST(TrackSearch, EvaluationFollowsEveryChangeThroughAKeyObject)
{
    struct Case {
        std::string name;
        std::function<void(FloatAnimKeyC&)> change;
        // The changed key's flags before.
        int flags = AnimKeyC::FLAG_SMOOTH;
        // A tangent set by hand: preparing the track computes it again, as
        // prepare() does for a smooth key.
        bool tangent = false;
    };
    const float in_tangent[1] = {40.0f};
    const float out_tangent[1] = {-40.0f};
    const float value[1] = {9.5f};
    FloatAnimKeyC source(1);
    source.set_time(1010);
    source.set_value(value);
    source.set_flags(AnimKeyC::FLAG_LINEAR);
    const Case cases[] = {
        {"value", [&](FloatAnimKeyC& k) { k.set_value(value); }},
        {"in_tangent", [&](FloatAnimKeyC& k) { k.set_in_tangent(in_tangent); }, AnimKeyC::FLAG_SMOOTH, true},
        {"out_tangent", [&](FloatAnimKeyC& k) { k.set_out_tangent(out_tangent); }, AnimKeyC::FLAG_SMOOTH, true},
        {"ease_in", [](FloatAnimKeyC& k) { k.set_ease_in(0.75f); }},
        {"ease_out", [](FloatAnimKeyC& k) { k.set_ease_out(0.75f); }},
        {"set_flags", [](FloatAnimKeyC& k) { k.set_flags(AnimKeyC::FLAG_STEP); }},
        {"add_flags", [](FloatAnimKeyC& k) { k.add_flags(AnimKeyC::FLAG_STEP); }},
        {"del_flags", [](FloatAnimKeyC& k) { k.del_flags(AnimKeyC::FLAG_STEP); },
         AnimKeyC::FLAG_SMOOTH | AnimKeyC::FLAG_STEP},
        {"toggle_flags", [](FloatAnimKeyC& k) { k.toggle_flags(AnimKeyC::FLAG_STEP); }},
        {"time", [](FloatAnimKeyC& k) { k.set_time(1040); }},
        {"copy", [&](FloatAnimKeyC& k) { k.copy(&source); }},
        {"restore", [&](FloatAnimKeyC& k) { k.restore(&source); }},
    };
    constexpr int kChanged = 10;
    for (const Case& c : cases) {
        std::vector<KeySpec> specs;
        for (int i = 0; i < 60; ++i)
            specs.push_back(smooth_key(i * 100, static_cast<float>((i * 7) % 5)));
        specs[kChanged].flags = c.flags;
        for (bool prepare_another : {false, true}) {
            SCOPED_TRACE(c.name + (prepare_another ? ", another key prepared" : ""));
            auto track = make_track(AnimControllerC::TYPE_FLOAT, specs);
            std::vector<uint32_t> before;
            for (int t = 850; t <= 1150; t += 5)
                before.push_back(bits(value_at(*track, t)));
            c.change(*float_key(*track, kChanged));
            if (prepare_another)
                track->prepare_key(track->get_key(40));
            std::vector<uint32_t> after;
            for (int t = 850; t <= 1150; t += 5)
                after.push_back(bits(value_at(*track, t)));
            // Made after the track was evaluated: making its keys is an edit too.
            Owned<AnimControllerC> copy(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
            copy->copy(track.get());
            size_t k = 0;
            for (int t = 850; t <= 1150; t += 5, ++k)
                ASSERT_EQ(after[k], bits(value_at(*copy, t))) << "time " << t;
            if (c.tangent && prepare_another)
                EXPECT_EQ(after, before);
            else
                EXPECT_NE(after, before);
        }
    }
}

// What a search over the keys as they stand gives for linear keys: the
// segment std::upper_bound finds, whatever order a caller left them in.
float searched_linear_value(const AnimControllerC& track, int time)
{
    const int n = track.get_key_count();
    std::vector<int> times;
    std::vector<float> values;
    for (int i = 0; i < n; ++i) {
        const FloatAnimKeyC* key = float_key(track, i);
        times.push_back(key->get_time());
        values.push_back(key->value_at(0));
    }
    // Held before the first key and from the last on, the first asked first
    // when a move put it after the last.
    if (time < times.front())
        return values.front();
    if (time >= times.back())
        return values.back();
    if (time == times.front())
        return values.front();
    const size_t i = size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    const float u = static_cast<float>(time - times[i]) / static_cast<float>(times[i + 1] - times[i]);
    return values[i] + u * (values[i + 1] - values[i]);
}

// Keys moved out of time order and not sorted: a time gives the same value
// whatever was asked before it. Key 4 of 0, 10, ..., 60 moved to 8: 26 lies
// in the segment the search finds (20 to 30), also after 41 left playback in
// the segment from key 4.
TEST(TrackSearch, KeysOutOfOrderGiveOneAnswerPerTime)
{
    std::vector<KeySpec> specs;
    for (int i = 0; i <= 6; ++i)
        specs.push_back(linear_key(i * 10, static_cast<float>(i)));
    for (bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared after the move" : "not prepared");
        auto first = make_track(AnimControllerC::TYPE_FLOAT, specs);
        auto after = make_track(AnimControllerC::TYPE_FLOAT, specs);
        first->get_key(4)->set_time(8);
        after->get_key(4)->set_time(8);
        if (prepared) {
            first->prepare();
            after->prepare();
        }
        const float asked_first = value_at(*first, 26);
        (void)value_at(*after, 41);
        EXPECT_EQ(bits(value_at(*after, 26)), bits(asked_first));
        EXPECT_NEAR(asked_first, 2.6f, 1e-5f);
    }
}

// Random moves of keys through their objects, never sorted, sometimes
// prepared: every time asked, in any order, gives what the search over the
// keys as they stand gives.
TEST(TrackSearch, UnsortedKeysMatchTheSearchInEveryOrder)
{
    std::mt19937 rng(11);
    constexpr int kKeys = 40;
    constexpr int kSpan = kKeys * 10;
    std::vector<KeySpec> specs;
    for (int i = 0; i < kKeys; ++i)
        specs.push_back(linear_key(i * 10, static_cast<float>((i * 13) % 7) - 3.0f));
    auto track = make_track(AnimControllerC::TYPE_FLOAT, specs);
    std::uniform_int_distribution<int> any_key(0, kKeys - 1);
    std::uniform_int_distribution<int> any_time(-20, kSpan + 20);
    int checks = 0;
    for (int round = 0; round < 40; ++round) {
        const int moves = 1 + static_cast<int>(rng() % 3);
        for (int m = 0; m < moves; ++m)
            track->get_key(any_key(rng))->set_time(any_time(rng));
        if (rng() % 2 == 0)
            track->prepare();
        // Random times, then playback forward in small steps, then backward.
        std::vector<int> times;
        for (int k = 0; k < 100; ++k)
            times.push_back(any_time(rng));
        for (int t = -20; t <= kSpan + 20; t += 3)
            times.push_back(t);
        for (int t = kSpan + 20; t >= -20; t -= 7)
            times.push_back(t);
        for (int t : times) {
            SCOPED_TRACE("round " + std::to_string(round) + ", time " + std::to_string(t));
            ASSERT_NEAR(value_at(*track, t), searched_linear_value(*track, t), 1e-5f);
            ++checks;
        }
    }
    EXPECT_GT(checks, 10000);
}

}  // namespace
