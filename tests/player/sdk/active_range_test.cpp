/*
 * Tests a list of time keys that work in pairs, the first of a pair turning the range on and the
 * second turning it off. Callers give and get absolute times, while a key holds its offset from
 * the range's start. Loading and saving go through small chunk documents built by the fixture.
 */
#include "player/sdk/active_range.h"

#include <gtest/gtest.h>

#include "chunk_fixture.h"
#include "player/sdk/anim_key.h"
#include "track_builder.h"

namespace {

// The start goes in first, since add_key turns absolute times into offsets from the current start.
Owned<ActiveRangeC> range_of(int start, std::initializer_list<int> absolute_times)
{
    Owned<ActiveRangeC> range(new ActiveRangeC());
    range->set_start(start);
    for (int t : absolute_times)
        range->add_key(t);
    return range;
}

struct ActiveCase {
    int start;
    std::vector<int> keys;  // absolute times
    int time;
    bool active;
};

// The on key's time counts as active and the off key's does not: 100 and 199 are in, 200 is out. A
// last key without a partner switches nothing on, so {0, 10, 20} is off at 25 while {0, 10, 20,
// 30} is on.
TEST(ActiveRange, ActiveWithinKeyPairs)
{
    const ActiveCase cases[] = {
        {0, {100, 200}, 100, true},   {0, {100, 200}, 199, true},   {0, {100, 200}, 200, false},
        {0, {100, 200}, 99, false},   {50, {150, 250}, 150, true},  {50, {150, 250}, 249, true},
        {50, {150, 250}, 250, false}, {50, {150, 250}, 149, false}, {0, {0, 10, 20}, 0, true},
        {0, {0, 10, 20}, 9, true},    {0, {0, 10, 20}, 10, false},  {0, {0, 10, 20}, 25, false},
        {0, {0, 10, 20, 30}, 25, true}, {0, {}, 0, false},
    };
    for (const ActiveCase& c : cases) {
        Owned<ActiveRangeC> range(new ActiveRangeC());
        range->set_start(c.start);
        for (int t : c.keys)
            range->add_key(t);
        EXPECT_EQ(range->is_active(c.time), c.active)
            << "start " << c.start << ", " << c.keys.size() << " keys, time " << c.time;
    }
}

TEST(ActiveRange, KeysAreStoredRelativeToTheStart)
{
    auto range = range_of(50, {250, 150});
    ASSERT_EQ(range->get_key_count(), 2);
    EXPECT_EQ(range->get_key(0)->get_time(), 100);
    EXPECT_EQ(range->get_key_time(1), 250);
    EXPECT_EQ(range->find_key(250), range->get_key(1));
    // 200 is the stored offset of the key at 250, so finding nothing shows that the lookup takes
    // absolute times.
    EXPECT_EQ(range->find_key(200), nullptr);
    // Moving key 0 from 150 to 400 carries it past 250, and the order by time is kept, so the
    // indices swap.
    range->set_key_time(0, 400);
    EXPECT_EQ(range->get_key_time(0), 250);
    EXPECT_EQ(range->get_key_time(1), 400);
    EXPECT_EQ(range->get_key(2), nullptr);
    range->del_key(0);
    EXPECT_EQ(range->get_key_count(), 1);
    EXPECT_EQ(range->get_key_time(0), 400);
}

TEST(ActiveRange, LoadsBothStartVersionsAndSortsKeys)
{
    ChunkFixtureC f;
    // Version 1 holds two ints, the first being the start; version 2 holds one. Key times in the
    // document are offsets: 40 + 100 = 140 and 40 + 300 = 340.
    f.begin(ActiveRangeC::CHUNK_START, 1).i32(40).i32(12345).end();
    f.begin(ActiveRangeC::CHUNK_KEY, 2).u8(2).i32(300).u8(0).end();
    f.begin(ActiveRangeC::CHUNK_KEY, 1).u8(2).i32(100).u8(0).end();
    f.begin(ActiveRangeC::CHUNK_KEY, 3).u8(2).i32(200).u8(0).end();  // unknown version: skipped
    Owned<ActiveRangeC> range(new ActiveRangeC());
    ASSERT_EQ(load_document(f.finish(), range.get()), CHUNK_OK);
    EXPECT_EQ(range->get_start(), 40);
    ASSERT_EQ(range->get_key_count(), 2);
    EXPECT_EQ(range->get_key_time(0), 140);
    EXPECT_EQ(range->get_key_time(1), 340);

    ChunkFixtureC g;
    g.begin(ActiveRangeC::CHUNK_START, 2).i32(-5).end();
    Owned<ActiveRangeC> other(new ActiveRangeC());
    ASSERT_EQ(load_document(g.finish(), other.get()), CHUNK_OK);
    EXPECT_EQ(other->get_start(), -5);
}

TEST(ActiveRange, RoundTripAndCopy)
{
    auto range = range_of(50, {150, 250, 400, 500, 900});
    Owned<ActiveRangeC> loaded(new ActiveRangeC());
    int saved = -1;
    ASSERT_EQ(load_document(save_document(range.get(), &saved), loaded.get()), CHUNK_OK);
    EXPECT_EQ(saved, 0);
    Owned<ActiveRangeC> copy(range->create());
    copy->copy(range.get());
    range->set_start(0);  // the copy is independent
    for (const ActiveRangeC* r : {loaded.get(), copy.get()}) {
        EXPECT_EQ(r->get_start(), 50);
        ASSERT_EQ(r->get_key_count(), 5);
        for (int t : {149, 150, 249, 250, 460, 600, 950})
            EXPECT_EQ(r->is_active(t), (t >= 150 && t < 250) || (t >= 400 && t < 500)) << "time " << t;
    }
    EXPECT_NE(copy->get_key(0), range->get_key(0));
}

// Version 1 needs a second int, so the four bytes that would do for version 2 are an error here.
TEST(ActiveRange, TruncatedStartFails)
{
    ChunkFixtureC f;
    f.begin(ActiveRangeC::CHUNK_START, 1).i32(40).end();
    Owned<ActiveRangeC> range(new ActiveRangeC());
    EXPECT_EQ(load_document(f.finish(), range.get()), CHUNK_ERROR);
}

}  // namespace
