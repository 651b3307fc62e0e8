// A loaded track holds its value keys packed until a key is asked for: it
// must evaluate, prepare and save exactly as the same keys held as objects,
// before and after the switch, and the switch must keep every edit, undo and
// copy working.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "chunk_fixture.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/undo_recorder.h"
#include "track_builder.h"

namespace {

struct StoredKey {
    std::vector<float> values;  // as many as stored, whatever the track holds
    int time;
    int flags;
    float ease_in, ease_out, tension, continuity, bias;
};

void put_key(ChunkFixtureC& f, const StoredKey& k)
{
    f.begin(AnimControllerC::CHUNK_FLOAT_KEY).u8(2).u8(static_cast<int>(k.values.size()));
    for (float v : k.values)
        f.f32(v);
    f.i32(k.time).u8(k.flags).f32(k.ease_in).f32(k.ease_out).f32(k.tension).f32(k.continuity).f32(k.bias);
    f.end();
}

std::vector<uint8_t> stored_track(int type, int count, const std::vector<StoredKey>& keys, int start_mode,
                                  int end_mode)
{
    ChunkFixtureC f;
    f.begin(AnimControllerC::CHUNK_HEADER).u8(count).u8(type).u8(start_mode).u8(end_mode).end();
    for (const StoredKey& k : keys)
        put_key(f, k);
    return f.finish();
}

// Random keys in time order, some at one time when `ties`; with `cut`, a
// key may store fewer or more values than the track holds.
std::vector<StoredKey> random_keys(int n, int count, unsigned seed, bool ties, bool cut)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::uniform_real_distribution<float> shape(-1.0f, 1.0f);
    static constexpr int kFlags[] = {AnimKeyC::FLAG_SMOOTH, AnimKeyC::FLAG_SMOOTH, AnimKeyC::FLAG_LINEAR,
                                     AnimKeyC::FLAG_STEP};
    std::vector<StoredKey> keys;
    int time = -300;
    for (int i = 0; i < n; ++i) {
        time += ties && rng() % 5 == 0 ? 0 : 1 + static_cast<int>(rng() % 60);
        const int stored = cut && rng() % 4 == 0 ? static_cast<int>(rng() % 5) : count;
        StoredKey k{{}, time, kFlags[rng() % 4], 0, 0, 0, 0, 0};
        for (int c = 0; c < stored; ++c)
            k.values.push_back(value(rng));
        if (rng() % 3 == 0) {
            k.ease_in = std::fabs(shape(rng)) * 0.7f;
            k.ease_out = std::fabs(shape(rng)) * 0.7f;
        }
        if (rng() % 2 == 0) {
            k.tension = shape(rng);
            k.continuity = shape(rng);
            k.bias = shape(rng);
        }
        keys.push_back(k);
    }
    return keys;
}

// The same keys built one by one through add_key, their tangents cleared
// as a load starts them, and prepared.
Owned<AnimControllerC> built_track(int type, const std::vector<StoredKey>& keys, int start_mode, int end_mode)
{
    Owned<AnimControllerC> track(AnimControllerC::create(type));
    track->set_start_ort(start_mode);
    track->set_end_ort(end_mode);
    const int count = track->get_component_count();
    for (const StoredKey& k : keys) {
        auto* key = static_cast<FloatAnimKeyC*>(track->add_key(k.time));
        float values[4] = {};
        for (size_t c = 0; c < k.values.size() && static_cast<int>(c) < count; ++c)
            values[c] = k.values[c];
        key->set_value(values);
        key->set_flags(k.flags);
        key->set_ease_in(k.ease_in);
        key->set_ease_out(k.ease_out);
        key->set_tension(k.tension);
        key->set_continuity(k.continuity);
        key->set_bias(k.bias);
    }
    const float zeros[4] = {};
    for (int i = 0; i < track->get_key_count(); ++i) {
        float_key(*track, i)->set_in_tangent(zeros);
        float_key(*track, i)->set_out_tangent(zeros);
    }
    track->prepare();
    return track;
}

// Times to evaluate at: every key time and its neighbours, between keys,
// and far outside the span on both sides.
std::vector<int> probe_times(const std::vector<StoredKey>& keys)
{
    std::vector<int> times;
    for (const StoredKey& k : keys) {
        for (int d : {-1, 0, 1, 7})
            times.push_back(k.time + d);
    }
    const int first = keys.front().time;
    const int last = keys.back().time;
    const int span = last - first;
    for (int t : {first - 3 * span - 5, first - span / 3 - 1, last + span / 2 + 3, last + 5 * span + 11})
        times.push_back(t);
    return times;
}

// The track's values at the times, as the four-float evaluation gives them
// through every getter that reads the keys without handing one out.
std::vector<float> evaluate_all(const AnimControllerC& track, const std::vector<int>& times)
{
    std::vector<float> out;
    for (int t : times) {
        float values[4] = {};
        track.get_values(values, t);
        out.insert(out.end(), values, values + 4);
    }
    out.push_back(static_cast<float>(track.get_key_count()));
    out.push_back(static_cast<float>(track.get_first_time()));
    out.push_back(static_cast<float>(track.get_last_time()));
    return out;
}

void expect_bits_equal(const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
            ADD_FAILURE() << "first difference at " << i << ": " << a[i] << " against " << b[i];
            return;
        }
    }
}

constexpr int kModes[] = {0, AnimControllerC::MODE_HOLD, AnimControllerC::MODE_REPEAT, AnimControllerC::MODE_CYCLE};

TEST(TrackPackedKeys, ALoadedTrackEvaluatesAsTheSameKeysBuiltOneByOneBeforeAndAfterItMakesObjects)
{
    struct TypeCase {
        int type;
        int count;
    };
    const TypeCase types[] = {{AnimControllerC::TYPE_FLOAT, 1},
                              {AnimControllerC::TYPE_VECTOR2, 2},
                              {AnimControllerC::TYPE_VECTOR3, 3},
                              {AnimControllerC::TYPE_COLOR, 4},
                              {AnimControllerC::TYPE_INT, 1}};
    unsigned seed = 100;
    for (const TypeCase& type : types) {
        for (int n : {1, 2, 3, 5, 90, 300}) {
            for (int start_mode : kModes) {
                for (int end_mode : kModes) {
                    for (int variant = 0; variant < 3; ++variant) {
                        const bool ties = variant == 1;
                        const bool cut = variant == 2;
                        SCOPED_TRACE(testing::Message() << "type " << type.type << ", " << n << " keys, modes "
                                                        << start_mode << "/" << end_mode << ", ties " << ties
                                                        << ", cut " << cut << ", seed " << seed);
                        const std::vector<StoredKey> keys = random_keys(n, type.count, seed++, ties, cut);
                        const std::vector<uint8_t> stored =
                            stored_track(type.type, type.count, keys, start_mode, end_mode);
                        Owned<AnimControllerC> loaded(new AnimControllerC());
                        ASSERT_EQ(load_document(stored, loaded.get()), CHUNK_OK);
                        Owned<AnimControllerC> built = built_track(type.type, keys, start_mode, end_mode);
                        const std::vector<int> times = probe_times(keys);
                        const std::vector<float> expected = evaluate_all(*built, times);
                        expect_bits_equal(evaluate_all(*loaded, times), expected);
                        // Saved untouched, and again once it holds objects.
                        const std::vector<uint8_t> saved = save_document(loaded.get());
                        if (!cut) {
                            EXPECT_EQ(saved, stored);
                        }
                        ASSERT_NE(loaded->get_key(0), nullptr);
                        expect_bits_equal(evaluate_all(*loaded, times), expected);
                        EXPECT_EQ(save_document(loaded.get()), saved);
                        EXPECT_EQ(save_document(built.get()), saved);
                    }
                }
            }
        }
    }
}

TEST(TrackPackedKeys, EvenlySpacedKeysDifferingInOneShapeValueEachGetTheirOwnTangents)
{
    // Neighbours that share their spacing and all but one of tension,
    // continuity and bias (or the sign of a zero).
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        std::vector<StoredKey> keys;
        for (int i = 0; i < 40; ++i) {
            StoredKey k{{static_cast<float>(i % 7), static_cast<float>(i * i % 11)}, i * 25, AnimKeyC::FLAG_SMOOTH,
                        0, 0, 0.25f, -0.5f, 0.125f};
            const float step = i % 2 == 0 ? 0.0f : 0.375f;
            if (which == 0)
                k.tension += step;
            else if (which == 1)
                k.continuity += step;
            else if (which == 2)
                k.bias += step;
            else
                k.continuity = i % 2 == 0 ? 0.0f : -0.0f;
            keys.push_back(k);
        }
        const std::vector<uint8_t> stored = stored_track(AnimControllerC::TYPE_VECTOR2, 2, keys, 1, 3);
        Owned<AnimControllerC> loaded(new AnimControllerC());
        ASSERT_EQ(load_document(stored, loaded.get()), CHUNK_OK);
        Owned<AnimControllerC> built = built_track(AnimControllerC::TYPE_VECTOR2, keys, 1, 3);
        const std::vector<int> times = probe_times(keys);
        expect_bits_equal(evaluate_all(*loaded, times), evaluate_all(*built, times));
        // Each middle key's tangents from its own shape values (even
        // spacing: no adjustment).
        for (int i = 1; i < 39; ++i) {
            SCOPED_TRACE(i);
            const StoredKey& k = keys[size_t(i)];
            const float t = k.tension, c = k.continuity, b = k.bias;
            const FloatAnimKeyC* key = float_key(*loaded, i);
            for (int v = 0; v < 2; ++v) {
                const float dn = keys[size_t(i) + 1].values[size_t(v)] - k.values[size_t(v)];
                const float dp = k.values[size_t(v)] - keys[size_t(i) - 1].values[size_t(v)];
                const float in = (1 - t) * (1 + c) * (1 - b) / 2 * dn + (1 - t) * (1 - c) * (1 + b) / 2 * dp;
                const float out = (1 - t) * (1 - c) * (1 - b) / 2 * dn + (1 - t) * (1 + c) * (1 + b) / 2 * dp;
                EXPECT_NEAR(key->in_tangent_at(v), in, 1e-5f);
                EXPECT_NEAR(key->out_tangent_at(v), out, 1e-5f);
            }
        }
    }
}

// 600 Vector2 keys, smooth and mixed, in order.
struct LoadedTrackF : testing::Test {
    void SetUp() override
    {
        keys = random_keys(600, 2, 77, false, false);
        stored = stored_track(AnimControllerC::TYPE_VECTOR2, 2, keys, 1, 1);
        track.reset(new AnimControllerC());
        ASSERT_EQ(load_document(stored, track.get()), CHUNK_OK);
        times = probe_times(keys);
    }
    std::vector<StoredKey> keys;
    std::vector<uint8_t> stored;
    Owned<AnimControllerC> track;
    std::vector<int> times;
};

TEST_F(LoadedTrackF, AKeyHandedOutStaysTheTracksKeyAndItsEditPreparesAsOnABuiltTrack)
{
    Owned<AnimControllerC> built = built_track(AnimControllerC::TYPE_VECTOR2, keys, 1, 1);
    AnimKeyC* key = track->get_key(250);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(track->get_key(250), key);
    EXPECT_EQ(track->find_key(keys[250].time), key);
    // A key added elsewhere moves no key that was handed out.
    track->add_key(keys[400].time + 1);
    built->add_key(keys[400].time + 1);
    EXPECT_EQ(track->get_key(250), key);
    const float moved[2] = {42.0f, -7.5f};
    for (AnimControllerC* t : {track.get(), built.get()}) {
        auto* edited = static_cast<FloatAnimKeyC*>(t->get_key(250));
        edited->set_value(moved);
        edited->set_flags(AnimKeyC::FLAG_SMOOTH);
        t->prepare_key(edited);
    }
    expect_bits_equal(evaluate_all(*track, times), evaluate_all(*built, times));
    float at_key[4] = {};
    track->get_values(at_key, keys[250].time);
    EXPECT_EQ(at_key[0], 42.0f);
    EXPECT_EQ(at_key[1], -7.5f);
}

TEST_F(LoadedTrackF, ADeleteUnderARecorderHandsItTheLoadedKeyAndAnUndoBringsItBack)
{
    // The same track made objects at once: what the loaded keys held
    // packed must go through the edit as.
    Owned<AnimControllerC> objects(new AnimControllerC());
    ASSERT_EQ(load_document(stored, objects.get()), CHUNK_OK);
    ASSERT_NE(objects->get_key(0), nullptr);
    KeepingUndoC recorders[2];
    AnimControllerC* tracks[2] = {track.get(), objects.get()};
    for (int i = 0; i < 2; ++i) {
        // The edit as the host makes it: a snapshot first.
        UndoRecorderI* previous = tracks[i]->begin_edit(&recorders[i]);
        ASSERT_EQ(recorders[i].m_aKept.size(), 1u);
        tracks[i]->del_key(123);
        tracks[i]->set_undo(previous);
        ASSERT_EQ(recorders[i].m_aRemoved.size(), 1u);
        ASSERT_EQ(recorders[i].m_aKept.size(), 2u);
        tracks[i]->prepare();
    }
    auto* removed = static_cast<FloatAnimKeyC*>(recorders[0].m_aRemoved[0]);
    EXPECT_EQ(removed->get_time(), keys[123].time);
    EXPECT_EQ(removed->value_at(0), keys[123].values[0]);
    EXPECT_EQ(removed->value_at(1), keys[123].values[1]);
    ASSERT_EQ(track->get_key_count(), 599);
    expect_bits_equal(evaluate_all(*track, times), evaluate_all(*objects, times));
    // Undo: the snapshot's keys, the removed one among them, come back.
    for (int i = 0; i < 2; ++i) {
        auto* snapshot = static_cast<AnimControllerC*>(recorders[i].m_aKept[0]);
        // The track holds the removed key again, besides the recorder.
        tracks[i]->restore(snapshot);
        ASSERT_EQ(tracks[i]->get_key_count(), 600);
    }
    EXPECT_EQ(track->get_key(123), removed);
    expect_bits_equal(evaluate_all(*track, times), evaluate_all(*objects, times));
    EXPECT_EQ(save_document(track.get()), stored);
}

TEST_F(LoadedTrackF, ACopyOfAnUntouchedTrackHasItsOwnKeysAndTheSameValues)
{
    const std::vector<float> before = evaluate_all(*track, times);
    Owned<AnimControllerC> copy(static_cast<AnimControllerC*>(track->duplicate()));
    expect_bits_equal(evaluate_all(*copy, times), before);
    EXPECT_EQ(save_document(copy.get()), stored);
    // Each makes its own key objects.
    AnimKeyC* copied = copy->get_key(10);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(track->get_key(10), copied);
    const float moved[2] = {1000.0f, 1000.0f};
    static_cast<FloatAnimKeyC*>(copied)->set_value(moved);
    copy->prepare_key(copied);
    expect_bits_equal(evaluate_all(*track, times), before);
    track.reset();
    float at_key[4] = {};
    copy->get_values(at_key, keys[10].time);
    EXPECT_EQ(at_key[0], 1000.0f);
    // A copy into a track that held keys replaces them.
    Owned<AnimControllerC> again(new AnimControllerC());
    ASSERT_EQ(load_document(stored, again.get()), CHUNK_OK);
    Owned<AnimControllerC> target(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    target->add_key(5);
    target->copy(again.get());
    expect_bits_equal(evaluate_all(*target, times), before);
}

TEST_F(LoadedTrackF, ASecondLoadAddsToThePackedKeysAsToKeyObjects)
{
    Owned<AnimControllerC> touched(new AnimControllerC());
    ASSERT_EQ(load_document(stored, touched.get()), CHUNK_OK);
    ASSERT_NE(touched->get_key(0), nullptr);
    ASSERT_EQ(load_document(stored, track.get()), CHUNK_OK);
    ASSERT_EQ(load_document(stored, touched.get()), CHUNK_OK);
    EXPECT_EQ(track->get_key_count(), 1200);
    expect_bits_equal(evaluate_all(*track, times), evaluate_all(*touched, times));
    EXPECT_EQ(save_document(track.get()), save_document(touched.get()));
}

TEST_F(LoadedTrackF, SortingAndDeletingWorkOnTheLoadedKeys)
{
    track->sort_keys();
    ASSERT_EQ(track->get_key_count(), 600);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(track->get_key(i)->get_time(), keys[size_t(i)].time);
    Owned<AnimControllerC> other(new AnimControllerC());
    ASSERT_EQ(load_document(stored, other.get()), CHUNK_OK);
    other->del_key(599);
    EXPECT_EQ(other->get_key_count(), 599);
    EXPECT_EQ(other->get_last_time(), keys[598].time);
    // An index outside the list is ignored.
    other->del_key(599);
    other->del_key(-1);
    EXPECT_EQ(other->get_key_count(), 599);
}

TEST(TrackPackedKeys, AValueTrackGivesNoFileWhateverItsKeysAre)
{
    ChunkFixtureC f;
    f.begin(AnimControllerC::CHUNK_HEADER).u8(1).u8(AnimControllerC::TYPE_FLOAT).u8(1).u8(1).end();
    put_key(f, {{1.0f}, 0, AnimKeyC::FLAG_LINEAR, 0, 0, 0, 0, 0});
    put_key(f, {{2.0f}, 10, AnimKeyC::FLAG_LINEAR, 0, 0, 0, 0, 0});
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(load_document(f.finish(), track.get()), CHUNK_OK);
    FileHandleC* handle = reinterpret_cast<FileHandleC*>(&f);
    int local = -1;
    track->get_step_value(handle, local, 5);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(local, 0);
    float value = 0.0f;
    track->get_float(value, 5);
    EXPECT_EQ(value, 1.5f);
}

// A run of key chunks ends at any chunk that is not a value key of this
// version, wherever it falls among the batches the rules are told of; the
// keys after it join the same packed track.
TEST(TrackPackedKeys, KeysAfterAChunkThatBreaksTheirRunLoadAsIfItWereNotThere)
{
    const std::vector<StoredKey> keys = random_keys(300, 2, 7, false, false);
    struct Break {
        uint32_t id;
        uint32_t version;
    };
    const Break breaks[] = {{0x7777, 1}, {AnimControllerC::CHUNK_FLOAT_KEY, 2}};
    for (const Break& brk : breaks) {
        for (size_t at : {size_t(1), size_t(63), size_t(64), size_t(130), size_t(299)}) {
            SCOPED_TRACE(testing::Message() << "chunk " << brk.id << " v" << brk.version << " before key " << at);
            ChunkFixtureC f;
            f.begin(AnimControllerC::CHUNK_HEADER).u8(2).u8(AnimControllerC::TYPE_VECTOR2).u8(0).u8(0).end();
            for (size_t i = 0; i < keys.size(); ++i) {
                // A whole value key record under the other id or version.
                if (i == at) {
                    f.begin(brk.id, brk.version).u8(2).u8(2).f32(9.0f).f32(9.0f).i32(keys[i].time - 1);
                    f.u8(AnimKeyC::FLAG_SMOOTH).f32(0).f32(0).f32(0).f32(0).f32(0).end();
                }
                put_key(f, keys[i]);
            }
            Owned<AnimControllerC> loaded(new AnimControllerC());
            ASSERT_EQ(load_document(f.finish(), loaded.get()), CHUNK_OK);
            Owned<AnimControllerC> built = built_track(AnimControllerC::TYPE_VECTOR2, keys, 0, 0);
            const std::vector<int> times = probe_times(keys);
            expect_bits_equal(evaluate_all(*loaded, times), evaluate_all(*built, times));
            EXPECT_EQ(save_document(loaded.get()), save_document(built.get()));
        }
    }
}

// A value key's chunk with no data among packed keys ends their run; the
// chunk calls answer it as they answer it in a track of key objects.
TEST(TrackPackedKeys, AValueKeyChunkWithNoDataEndsTheRunAndLoadsAsForObjects)
{
    const std::vector<StoredKey> keys = random_keys(300, 2, 11, false, false);
    for (size_t at : {size_t(0), size_t(1), size_t(64), size_t(299)}) {
        SCOPED_TRACE(testing::Message() << "empty chunk before key " << at);
        ChunkFixtureC f;
        f.begin(AnimControllerC::CHUNK_HEADER).u8(2).u8(AnimControllerC::TYPE_VECTOR2).u8(0).u8(0).end();
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i == at)
                f.begin(AnimControllerC::CHUNK_FLOAT_KEY, 1).end();
            put_key(f, keys[i]);
        }
        const std::vector<uint8_t> stored = f.finish();
        Owned<AnimControllerC> loaded(new AnimControllerC());
        const int result = load_document(stored, loaded.get());
        // The same bytes into a track that holds a key already, which loads
        // every key as an object.
        Owned<AnimControllerC> objects(new AnimControllerC());
        objects->set_type(AnimControllerC::TYPE_VECTOR2);
        objects->add_key(keys.front().time - 1000);
        EXPECT_EQ(load_document(stored, objects.get()), result);
        ASSERT_EQ(loaded->get_key_count() + 1, objects->get_key_count());
        ASSERT_GE(loaded->get_key_count(), static_cast<int>(at));
        for (int i = 0; i < loaded->get_key_count(); ++i)
            EXPECT_EQ(loaded->get_key(i)->get_time(), objects->get_key(i + 1)->get_time());
    }
}

// A track of no components still packs its keys' times and shapes; it
// has no value rows at all.
TEST(TrackPackedKeys, ATrackOfNoComponentsLoadsItsKeys)
{
    const std::vector<StoredKey> keys = random_keys(100, 0, 5, false, false);
    Owned<AnimControllerC> loaded(new AnimControllerC());
    ASSERT_EQ(load_document(stored_track(AnimControllerC::TYPE_NONE, 0, keys, 0, 0), loaded.get()), CHUNK_OK);
    ASSERT_EQ(loaded->get_key_count(), 100);
    EXPECT_EQ(loaded->get_key(99)->get_time(), keys[99].time);
    Owned<AnimControllerC> built = built_track(AnimControllerC::TYPE_NONE, keys, 0, 0);
    EXPECT_EQ(save_document(loaded.get()), save_document(built.get()));
}

}  // namespace
