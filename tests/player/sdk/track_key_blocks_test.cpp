// Loaded tracks keep their value keys in shared blocks: the keys must load
// and prepare as keys made one by one do, and stay safe to delete, hand to
// an undo recorder and outlive their track there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "chunk_fixture.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/undo_recorder.h"
#include "track_builder.h"

namespace {

struct StoredKey {
    std::vector<float> values;
    int time;
    int flags;
    float ease_in, ease_out, tension, continuity, bias;
    int version = 2;
};

void put_key(ChunkFixtureC& f, const StoredKey& k, int trailing_bytes = 0)
{
    f.begin(AnimControllerC::CHUNK_FLOAT_KEY).u8(k.version).u8(static_cast<int>(k.values.size()));
    for (float v : k.values)
        f.f32(v);
    f.i32(k.time).u8(k.flags).f32(k.ease_in).f32(k.ease_out).f32(k.tension).f32(k.continuity).f32(k.bias);
    for (int i = 0; i < trailing_bytes; ++i)
        f.u8(0xAB);
    f.end();
}

// Keys over several blocks: mixed flags and shapes, strictly in time order
// or with a few keys at one time.
std::vector<StoredKey> many_keys(int count, unsigned seed, bool ties = false)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::uniform_real_distribution<float> shape(-1.0f, 1.0f);
    static constexpr int kFlags[] = {AnimKeyC::FLAG_SMOOTH, AnimKeyC::FLAG_SMOOTH, AnimKeyC::FLAG_LINEAR,
                                     AnimKeyC::FLAG_STEP};
    std::vector<StoredKey> keys;
    int time = -500;
    for (int i = 0; i < count; ++i) {
        time += ties && rng() % 7 == 0 ? 0 : 1 + static_cast<int>(rng() % 90);
        keys.push_back({{value(rng), value(rng)}, time, kFlags[rng() % 4], std::fabs(shape(rng)) / 2,
                        std::fabs(shape(rng)) / 2, shape(rng), shape(rng), shape(rng)});
    }
    return keys;
}

std::vector<uint8_t> stored_track(const std::vector<StoredKey>& keys, int start_mode, int end_mode)
{
    ChunkFixtureC f;
    f.begin(AnimControllerC::CHUNK_HEADER).u8(2).u8(AnimControllerC::TYPE_VECTOR2).u8(start_mode).u8(end_mode).end();
    for (const StoredKey& k : keys)
        put_key(f, k);
    return f.finish();
}

// Every field of two value keys, bit for bit.
void expect_same_key(const FloatAnimKeyC& a, const FloatAnimKeyC& b, int index)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(a.get_time(), b.get_time());
    EXPECT_EQ(a.get_flags(), b.get_flags());
    ASSERT_EQ(a.get_component_count(), b.get_component_count());
    float av[12] = {}, bv[12] = {};
    a.get_value(av);
    b.get_value(bv);
    a.get_in_tangent(av + 4);
    b.get_in_tangent(bv + 4);
    a.get_out_tangent(av + 8);
    b.get_out_tangent(bv + 8);
    EXPECT_EQ(std::memcmp(av, bv, sizeof av), 0);
    const float as[] = {a.get_ease_in(), a.get_ease_out(), a.get_tension(), a.get_continuity(), a.get_bias()};
    const float bs[] = {b.get_ease_in(), b.get_ease_out(), b.get_tension(), b.get_continuity(), b.get_bias()};
    EXPECT_EQ(std::memcmp(as, bs, sizeof as), 0);
}

// The loaded track's keys copied into a new track, their tangents cleared
// as new keys have them, and prepared there: what the load must have made.
Owned<AnimControllerC> prepared_afresh(AnimControllerC& loaded)
{
    Owned<AnimControllerC> fresh(new AnimControllerC());
    fresh->copy(&loaded);
    const float zeros[4] = {};
    for (int i = 0; i < fresh->get_key_count(); ++i) {
        float_key(*fresh, i)->set_in_tangent(zeros);
        float_key(*fresh, i)->set_out_tangent(zeros);
    }
    fresh->prepare();
    return fresh;
}

TEST(TrackKeyBlocks, ALoadedTrackOverSeveralBlocksIsWhatAFreshPrepareMakes)
{
    struct Case {
        int keys;
        int start_mode;
        int end_mode;
        bool ties;
    };
    const Case cases[] = {{1000, AnimControllerC::MODE_HOLD, AnimControllerC::MODE_HOLD, false},
                          {1000, AnimControllerC::MODE_HOLD, AnimControllerC::MODE_HOLD, true},
                          {700, AnimControllerC::MODE_CYCLE, AnimControllerC::MODE_CYCLE, false},
                          {700, AnimControllerC::MODE_CYCLE, AnimControllerC::MODE_CYCLE, true},
                          {513, AnimControllerC::MODE_REPEAT, AnimControllerC::MODE_CYCLE, false},
                          {4, AnimControllerC::MODE_CYCLE, AnimControllerC::MODE_HOLD, false},
                          {3, AnimControllerC::MODE_CYCLE, AnimControllerC::MODE_HOLD, false},
                          {2, AnimControllerC::MODE_HOLD, AnimControllerC::MODE_CYCLE, false}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        for (unsigned s = 0; s < 8; ++s) {
            SCOPED_TRACE(testing::Message() << c.keys << " keys, ties " << c.ties << ", seed " << seed);
            const std::vector<StoredKey> keys = many_keys(c.keys, seed++, c.ties);
            const std::vector<uint8_t> stored = stored_track(keys, c.start_mode, c.end_mode);
            Owned<AnimControllerC> track(new AnimControllerC());
            ASSERT_EQ(load_document(stored, track.get()), CHUNK_OK);
            ASSERT_EQ(track->get_key_count(), c.keys);
            for (int i = 0; i < c.keys; ++i) {
                ASSERT_EQ(track->get_key(i)->get_time(), keys[size_t(i)].time);
                EXPECT_EQ(float_key(*track, i)->value_at(1), keys[size_t(i)].values[1]);
            }
            Owned<AnimControllerC> fresh = prepared_afresh(*track);
            for (int i = 0; i < c.keys; ++i)
                expect_same_key(*float_key(*track, i), *float_key(*fresh, i), i);
            EXPECT_EQ(save_document(track.get()), stored);
        }
    }
}

TEST(TrackKeyBlocks, KeysOutOfOrderOrAHeaderAfterTheKeysPrepareAfterTheLoad)
{
    std::vector<StoredKey> keys = many_keys(300, 5);
    std::swap(keys[150], keys[151]);
    ChunkFixtureC out_of_order;
    out_of_order.begin(AnimControllerC::CHUNK_HEADER).u8(2).u8(AnimControllerC::TYPE_VECTOR2).u8(3).u8(3).end();
    for (const StoredKey& k : keys)
        put_key(out_of_order, k);
    std::swap(keys[150], keys[151]);
    // The header last: its cyclic modes apply to the whole track.
    ChunkFixtureC header_last;
    for (const StoredKey& k : keys)
        put_key(header_last, k);
    header_last.begin(AnimControllerC::CHUNK_HEADER).u8(2).u8(AnimControllerC::TYPE_VECTOR2).u8(3).u8(3).end();
    for (ChunkFixtureC* f : {&out_of_order, &header_last}) {
        Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_VECTOR2));
        ASSERT_EQ(load_document(f->finish(), track.get()), CHUNK_OK);
        ASSERT_EQ(track->get_key_count(), 300);
        EXPECT_EQ(track->get_end_ort(), AnimControllerC::MODE_CYCLE);
        Owned<AnimControllerC> fresh = prepared_afresh(*track);
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(track->get_key(i)->get_time(), keys[size_t(i)].time);
            expect_same_key(*float_key(*track, i), *float_key(*fresh, i), i);
        }
    }
}

TEST(TrackKeyBlocks, AFailedLoadLeavesItsKeysUnprepared)
{
    const std::vector<StoredKey> keys = many_keys(50, 9);
    ChunkFixtureC f;
    f.begin(AnimControllerC::CHUNK_HEADER).u8(2).u8(AnimControllerC::TYPE_VECTOR2).u8(1).u8(1).end();
    for (const StoredKey& k : keys)
        put_key(f, k);
    f.begin(AnimControllerC::CHUNK_FLOAT_KEY).u8(2).u8(2).f32(1.0f).end();
    Owned<AnimControllerC> track(new AnimControllerC());
    EXPECT_EQ(load_document(f.finish(), track.get()), CHUNK_ERROR);
    // The keys read so far stay, with the tangents of new keys.
    ASSERT_EQ(track->get_key_count(), 51);
    for (int i = 0; i < 51; ++i) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(float_key(*track, i)->in_tangent_at(c), 0.0f);
            EXPECT_EQ(float_key(*track, i)->out_tangent_at(c), 0.0f);
        }
    }
}

TEST(TrackKeyBlocks, KeysThatAreNotOneWholeRecordLoadAsBefore)
{
    // Between keys read straight from their chunks: one with more bytes than
    // its record (the rest is skipped), older versions, one with more values
    // than the track holds, and one of a later version (read no further:
    // a key at time 0 that sorts first).
    ChunkFixtureC f;
    f.begin(AnimControllerC::CHUNK_HEADER).u8(2).u8(AnimControllerC::TYPE_VECTOR2).u8(1).u8(1).end();
    put_key(f, {{1, 2}, 10, AnimKeyC::FLAG_LINEAR, 0, 0, 0, 0, 0});
    put_key(f, {{3, 4}, 20, AnimKeyC::FLAG_STEP, 0, 0, 0, 0, 0}, 5);
    put_key(f, {{5, 6}, 30, AnimKeyC::FLAG_LINEAR, 0, 0, 0, 0, 0, 0});
    put_key(f, {{7, 8}, 40, AnimKeyC::FLAG_LINEAR, 0, 0, 0, 0, 0, 1});
    put_key(f, {{9, 10, 11, 12}, 50, AnimKeyC::FLAG_LINEAR, 0.25f, 0, 0, 0, 0});
    put_key(f, {{13, 14}, 60, AnimKeyC::FLAG_LINEAR, 0, 0, 0, 0, 0, 3});
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(load_document(f.finish(), track.get()), CHUNK_OK);
    ASSERT_EQ(track->get_key_count(), 6);
    const int times[] = {0, 10, 20, 30, 40, 50};
    const float firsts[] = {0, 1, 3, 5, 7, 9};
    const float seconds[] = {0, 2, 4, 6, 8, 10};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(track->get_key(i)->get_time(), times[i]);
        EXPECT_EQ(float_key(*track, i)->value_at(0), firsts[i]);
        EXPECT_EQ(float_key(*track, i)->value_at(1), seconds[i]);
    }
    EXPECT_EQ(track->get_key(2)->get_flags(), AnimKeyC::FLAG_STEP);
    EXPECT_EQ(float_key(*track, 5)->get_ease_in(), 0.25f);
    EXPECT_EQ(float_key(*track, 5)->get_component_count(), 2);
}

TEST(TrackKeyBlocks, ACutKeyStillFailsTheLoad)
{
    ChunkFixtureC f;
    f.begin(AnimControllerC::CHUNK_HEADER).u8(1).u8(AnimControllerC::TYPE_FLOAT).u8(1).u8(1).end();
    put_key(f, {{1}, 10, AnimKeyC::FLAG_LINEAR, 0, 0, 0, 0, 0});
    // Version, count, the value and time: the flags and shape are missing.
    f.begin(AnimControllerC::CHUNK_FLOAT_KEY).u8(2).u8(1).f32(2.0f).i32(20).end();
    Owned<AnimControllerC> track(new AnimControllerC());
    EXPECT_EQ(load_document(f.finish(), track.get()), CHUNK_ERROR);
}

TEST(TrackKeyBlocks, KeysDeletedFromALoadedTrackOutliveItInTheRecorder)
{
    const std::vector<StoredKey> keys = many_keys(600, 7);
    const std::vector<uint8_t> stored = stored_track(keys, 1, 1);
    KeepingUndoC undo;
    {
        Owned<AnimControllerC> track(new AnimControllerC());
        ASSERT_EQ(load_document(stored, track.get()), CHUNK_OK);
        // Without a recorder a key is released at once.
        track->del_key(1);
        track->set_undo(&undo);
        track->del_key(0);
        track->del_key(300);
        track->del_key(track->get_key_count() - 1);
        track->set_undo(nullptr);
        ASSERT_EQ(undo.m_aRemoved.size(), 3u);
        EXPECT_EQ(track->get_key_count(), 596);
        // New keys among loaded ones are released with them.
        track->add_key(keys[10].time + 1);
        EXPECT_EQ(track->get_key_count(), 597);
    }
    // The track and the rest of its keys are gone; the recorder's are not.
    EXPECT_EQ(static_cast<AnimKeyC*>(undo.m_aRemoved[0])->get_time(), keys[0].time);
    EXPECT_EQ(static_cast<AnimKeyC*>(undo.m_aRemoved[1])->get_time(), keys[302].time);
    EXPECT_EQ(static_cast<AnimKeyC*>(undo.m_aRemoved[2])->get_time(), keys[599].time);
    const float v = static_cast<FloatAnimKeyC*>(undo.m_aRemoved[1])->value_at(0);
    EXPECT_EQ(v, keys[302].values[0]);
}

TEST(TrackKeyBlocks, AnUndoneDeleteGivesTheLoadedKeyBack)
{
    const std::vector<StoredKey> keys = many_keys(400, 11);
    const std::vector<uint8_t> stored = stored_track(keys, 1, 1);
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(load_document(stored, track.get()), CHUNK_OK);
    // A snapshot shares the keys; the deleted one goes to the recorder.
    Owned<AnimControllerC> snapshot(static_cast<AnimControllerC*>(track->clone()));
    AnimKeyC* deleted = track->get_key(200);
    KeepingUndoC undo;
    track->set_undo(&undo);
    track->del_key(200);
    track->set_undo(nullptr);
    ASSERT_EQ(undo.m_aKept.size(), 1u);
    // Undo: the track takes the key back from the snapshot; the recorder
    // still lets go of its own hold on it when it goes.
    track->restore(snapshot.get());
    snapshot.reset();
    ASSERT_EQ(track->get_key_count(), 400);
    EXPECT_EQ(track->get_key(200), deleted);
    EXPECT_EQ(save_document(track.get()), stored);
}

TEST(TrackKeyBlocks, ACopyOfALoadedTrackOutlivesIt)
{
    const std::vector<StoredKey> keys = many_keys(300, 13);
    const std::vector<uint8_t> stored = stored_track(keys, 1, 1);
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(load_document(stored, track.get()), CHUNK_OK);
    Owned<AnimControllerC> copy(static_cast<AnimControllerC*>(track->duplicate()));
    track.reset();
    ASSERT_EQ(copy->get_key_count(), 300);
    EXPECT_EQ(save_document(copy.get()), stored);
    copy->del_key(5);
    EXPECT_EQ(copy->get_key_count(), 299);
}

}  // namespace
