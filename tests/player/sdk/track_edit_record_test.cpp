// A track prepares only around the keys an edit reaches and keeps copies of
// its keys beside them, on the word of each key's edit record: whatever was
// edited, and however, it must end as the same keys prepared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/float_parameter.h"
#include "track_builder.h"

namespace {

float value_at(const AnimControllerC& track, int time)
{
    float v = 0.0f;
    track.get_float(v, time);
    return v;
}

// Pairs of times (t1, t2) at which the track, asked at t1 first, answers at
// t2 other than a copy does: a copy counts keys out of order afresh and
// searches every time.
int pairs_differing_from_a_copy(AnimControllerC* track)
{
    Owned<AnimControllerC> copy(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    copy->copy(track);
    int differing = 0;
    for (int t1 = -10; t1 <= 310; t1 += 4) {
        for (int t2 = -10; t2 <= 310; t2 += 4) {
            (void)value_at(*track, t1);
            if (value_at(*track, t2) != value_at(*copy, t2))
                ++differing;
        }
    }
    return differing;
}

// The track's keys duplicated and prepared whole.
Owned<AnimControllerC> prepared_copy(const AnimControllerC& track)
{
    Owned<AnimControllerC> copy(AnimControllerC::create(track.get_type()));
    copy->copy(&track);
    copy->prepare();
    return copy;
}

// Thirty smooth keys set through the parameter at 0, 10, ..., 290 holding
// (4i) mod 11.
Owned<FloatParameterC> thirty_keys()
{
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    for (int i = 0; i < 30; ++i) {
        const float v = static_cast<float>((4 * i) % 11);
        p->set_value(10 * i, &v);
    }
    return p;
}

// Key 15 moved onto key 16 at 160 and another key set: the two keys at one
// time take the span into their tangents. The last key then moves from 290
// to 590 and a key is set or added far from the tie, which must be prepared
// again for the new span: key 16 (9, after 5 at 160 and before 2 at 170)
// takes its predecessor as 590 earlier, so in = (590/300)(-3/2) = -2.95 and
// out = (10/300)(-3/2) = -0.05 (with the old span -2.9 and -0.1), and at 165
// the value is 5.68125.
TEST(TrackEditRecord, ATieMadeThroughAKeyObjectFollowsTheSpanLaterEdits)
{
    const std::function<void(FloatParameterC&)> last_edits[] = {
        [](FloatParameterC& p) { const float four = 4.0f; p.set_value(50, &four); },
        [](FloatParameterC& p) { p.get_controller()->add_key(55); },
    };
    for (size_t e = 0; e < 2; ++e) {
        SCOPED_TRACE(e == 0 ? "set_value at 50" : "add_key at 55");
        auto p = thirty_keys();
        AnimControllerC* track = p->get_controller();
        track->get_key(15)->set_time(160);
        const float three = 3.0f;
        p->set_value(250, &three);
        track->get_key(29)->set_time(590);
        last_edits[e](*p);
        const auto copy = prepared_copy(*track);
        const int tie = e == 0 ? 16 : 17;
        ASSERT_EQ(track->get_key(tie)->get_time(), 160);
        EXPECT_NEAR(float_key(*copy, tie)->in_tangent_at(0), -2.95f, 1e-5f);
        EXPECT_NEAR(float_key(*copy, tie)->out_tangent_at(0), -0.05f, 1e-5f);
        EXPECT_EQ(float_key(*track, tie)->in_tangent_at(0), float_key(*copy, tie)->in_tangent_at(0));
        EXPECT_EQ(float_key(*track, tie)->out_tangent_at(0), float_key(*copy, tie)->out_tangent_at(0));
        EXPECT_NEAR(value_at(*copy, 165), 5.68125f, 1e-5f);
        EXPECT_EQ(value_at(*track, 165), value_at(*copy, 165));
    }
}

// Values of the track at every time of [from, to], asked in order.
std::vector<float> values_over(const AnimControllerC& track, int from, int to)
{
    std::vector<float> out;
    for (int t = from; t <= to; ++t)
        out.push_back(value_at(track, t));
    return out;
}

// Every key's tangents and the values over the track's span, against the
// same keys prepared whole.
void expect_prepared_whole(const AnimControllerC& track)
{
    const auto copy = prepared_copy(track);
    ASSERT_EQ(track.get_key_count(), copy->get_key_count());
    for (int i = 0; i < track.get_key_count(); ++i) {
        SCOPED_TRACE("key " + std::to_string(i));
        EXPECT_EQ(float_key(track, i)->in_tangent_at(0), float_key(*copy, i)->in_tangent_at(0));
        EXPECT_EQ(float_key(track, i)->out_tangent_at(0), float_key(*copy, i)->out_tangent_at(0));
    }
    const int first = std::min(track.get_first_time(), copy->get_first_time()) - 10;
    const int last = std::max(track.get_last_time(), copy->get_last_time()) + 10;
    EXPECT_EQ(values_over(track, first, last), values_over(*copy, first, last));
}

// Keys moved through their objects onto or past a neighbour, between values
// set through the parameter, and the last key moved out so that the span
// changes: each row's keys must answer, at every time asked after any
// other, as a copy prepared whole does. Key 14 moved past key 15 is out of
// order, not a tie; key 15 moved onto key 14 makes a tie on its left.
TEST(TrackEditRecord, KeysMovedOntoOrPastANeighbourFollowTheSpan)
{
    struct Row {
        std::string name;
        int key;
        int to;
    };
    const Row rows[] = {
        {"key 14 past key 15", 14, 155},
        {"key 15 onto key 14", 15, 140},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto p = thirty_keys();
        AnimControllerC* track = p->get_controller();
        track->get_key(row.key)->set_time(row.to);
        const float three = 3.0f;
        p->set_value(250, &three);
        track->get_key(29)->set_time(590);
        const float four = 4.0f;
        p->set_value(50, &four);
        EXPECT_EQ(pairs_differing_from_a_copy(track), 0);
        expect_prepared_whole(*track);
    }
}

// Keys set one after another at later times beside a tie made by adding a
// key at a time there is, and beside one made through a key object: each
// new key changes the span, and the track must end as a copy prepared whole.
TEST(TrackEditRecord, KeysAppendedBesideATieEndAsTheTrackPreparedWhole)
{
    const std::function<void(AnimControllerC&)> ties[] = {
        [](AnimControllerC& track) { track.add_key(100); },
        [](AnimControllerC& track) { track.get_key(11)->set_time(100); },
    };
    for (size_t e = 0; e < 2; ++e) {
        SCOPED_TRACE(e == 0 ? "tie added" : "tie moved");
        auto p = thirty_keys();
        AnimControllerC* track = p->get_controller();
        ties[e](*track);
        for (int i = 0; i < 40; ++i) {
            const float v = static_cast<float>((3 * i) % 7);
            p->set_value(300 + 10 * i, &v);
        }
        expect_prepared_whole(*track);
    }
}

// A track restored from a snapshot of another takes copies of its keys: each
// track hears of the edits of its own keys only, and reads them rightly.
TEST(TrackEditRecord, ATrackRestoredFromAnothersSnapshotEditsItsOwnKeys)
{
    auto a = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, 0.0f), linear_key(100, 10.0f)});
    ASSERT_EQ(value_at(*a, 50), 5.0f);
    Owned<AnimControllerC> b(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    {
        Owned<DocObjectI> snapshot(a->clone());
        b->restore(snapshot.get());
    }
    EXPECT_NE(b->get_key(1), a->get_key(1));
    const float twenty = 20.0f;
    float_key(*a, 1)->set_value(&twenty);
    EXPECT_EQ(value_at(*a, 50), 10.0f);
    EXPECT_EQ(value_at(*b, 50), 5.0f);
    const float forty = 40.0f;
    float_key(*b, 1)->set_value(&forty);
    EXPECT_EQ(value_at(*a, 50), 10.0f);
    EXPECT_EQ(value_at(*b, 50), 20.0f);
}

// Five keys changed through their objects far apart, then one set through
// the parameter: each of them is prepared with it.
TEST(TrackEditRecord, KeysChangedFarApartArePreparedWithTheKeySet)
{
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    for (int i = 0; i < 60; ++i) {
        const float v = static_cast<float>((4 * i) % 11);
        p->set_value(10 * i, &v);
    }
    AnimControllerC* track = p->get_controller();
    for (int k : {10, 20, 30, 40, 50}) {
        const float v = 20.0f + static_cast<float>(k);
        float_key(*track, k)->set_value(&v);
    }
    const float three = 3.0f;
    p->set_value(30, &three);
    expect_prepared_whole(*track);
}

// A key changed through its object, then the record's list started again
// (a key deleted elsewhere) before any preparation: the list no longer
// names the change, so setting another key prepares the whole track.
TEST(TrackEditRecord, AChangeBeforeTheListStartedAgainPreparesTheWholeTrack)
{
    auto p = thirty_keys();
    AnimControllerC* track = p->get_controller();
    const float forty = 40.0f;
    float_key(*track, 10)->set_value(&forty);
    track->del_key(27);
    const float three = 3.0f;
    p->set_value(200, &three);
    expect_prepared_whole(*track);
}

// A key moved through its object far past the keys after it, where a search
// by its time does not find it, then another key set: the moved key, and
// the keys about where it was, are prepared with the rest.
TEST(TrackEditRecord, AChangedKeyASearchDoesNotFindPreparesTheWholeTrack)
{
    auto p = thirty_keys();
    AnimControllerC* track = p->get_controller();
    track->get_key(10)->set_time(255);
    const float three = 3.0f;
    p->set_value(50, &three);
    expect_prepared_whole(*track);
}

// Keys out of time order (one moved past its successor through its object,
// the count of such neighbours kept as the track copies the moved key's
// time again), then another key set: whatever time was asked before, each
// time gives what a search gives. A second key at 200 makes a tie the track
// knows of, so that the move prepares only around the keys it reaches.
TEST(TrackEditRecord, KeysOutOfOrderGiveOneAnswerPerTimeAfterAnotherKeyIsSet)
{
    auto p = thirty_keys();
    AnimControllerC* track = p->get_controller();
    track->add_key(200);
    track->get_key(15)->set_time(165);
    const float three = 3.0f;
    p->set_value(250, &three);
    EXPECT_EQ(pairs_differing_from_a_copy(track), 0);
}

// A key moved past the key before it through its object, and a key added
// before the track copied the move: the copy counts the new key against the
// old times, then against the new when another key is set, so that each
// time still gives what a search gives.
TEST(TrackEditRecord, KeysOutOfOrderGiveOneAnswerPerTimeAfterAKeyIsAddedAmongThem)
{
    auto p = thirty_keys();
    AnimControllerC* track = p->get_controller();
    track->add_key(250);
    track->get_key(13)->set_time(145);
    track->add_key(133);
    const float three = 3.0f;
    p->set_value(40, &three);
    EXPECT_EQ(pairs_differing_from_a_copy(track), 0);
}

// Keys a track lets go of (removed into an undo history, or left out by a
// restore) and edited after it is gone must reach nothing of it: the track
// lives in storage of the test's own, which stays as its destructor left it.
TEST(TrackEditRecord, KeysTheTrackLetGoOfReachNothingOfItOnceItIsGone)
{
    alignas(AnimControllerC) unsigned char storage[sizeof(AnimControllerC)];
    auto* track = new (storage) AnimControllerC();
    track->set_type(AnimControllerC::TYPE_FLOAT);
    for (int t : {0, 10, 20, 30})
        track->add_key(t);
    KeepingUndoC undo;
    track->set_undo(&undo);
    track->del_key(1);
    track->set_undo(nullptr);
    ASSERT_EQ(undo.m_aRemoved.size(), 1u);
    auto* removed = static_cast<FloatAnimKeyC*>(undo.m_aRemoved[0]);
    auto* snapshot = static_cast<AnimControllerC*>(track->clone());
    auto* left_out = static_cast<FloatAnimKeyC*>(track->add_key(15));
    track->set_undo(&undo);
    track->restore(snapshot);
    track->set_undo(nullptr);
    snapshot->release();
    ASSERT_EQ(track->get_key_count(), 3);
    ASSERT_EQ(undo.m_aRemoved.size(), 2u);
    EXPECT_EQ(undo.m_aRemoved[1], left_out);
    track->~AnimControllerC();
    unsigned char after_destructor[sizeof storage];
    std::memcpy(after_destructor, storage, sizeof storage);

    const float four = 4.0f;
    removed->set_value(&four);
    removed->set_time(35);
    left_out->set_value(&four);
    left_out->set_time(40);
    EXPECT_EQ(std::memcmp(storage, after_destructor, sizeof storage), 0);
}

// A key told another record (after its own, or after none) is listed there
// at its next edit, once however often it is edited, and its old record
// hears no more of it, whatever count either record's list began at.
TEST(TrackEditRecord, AKeyToldAnotherRecordIsListedThereAtItsNextEdit)
{
    struct Case {
        const char* name;
        int before_first;   // edits of other keys the first record counts before its list starts
        int before_second;  // and the second
        bool through_none;  // the key is told no record between the two
    };
    const Case cases[] = {
        {"both lists begin at no edit", 0, 0, false},
        {"both lists begin at three edits", 3, 3, false},
        {"the lists begin at different counts", 3, 1, false},
        {"told no record between them", 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimKeyEditsC first;
        AnimKeyEditsC second;
        const auto start = [](AnimKeyEditsC& record, int edits) {
            AnimKeyC other;
            other.tell_edits_to(&record);
            for (int e = 0; e < edits; ++e)
                other.set_time(e);
            other.untell_edits_to(&record);
            record.restart();
            return record.count();
        };
        start(first, c.before_first);
        const uint64_t since = start(second, c.before_second);
        AnimKeyC key;
        key.tell_edits_to(&first);
        key.set_time(10);
        const uint64_t first_count = first.count();
        if (c.through_none)
            key.tell_edits_to(nullptr);
        key.tell_edits_to(&second);
        key.set_time(20);
        key.set_flags(AnimKeyC::FLAG_STEP);
        const AnimKeyC* const* keys = nullptr;
        int listed = -1;
        EXPECT_TRUE(second.edited_since(since, keys, listed));
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(listed > 0 ? keys[0] : nullptr, &key);
        EXPECT_EQ(second.count(), since + 2);
        EXPECT_EQ(first.count(), first_count);
    }
}

}  // namespace
