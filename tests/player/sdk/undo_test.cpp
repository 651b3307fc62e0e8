// Editing under an undo recorder: what the recorder receives, and that
// snapshots never own what the live objects own.
#include <gtest/gtest.h>

#include <vector>

#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/undo_recorder.h"
#include "track_builder.h"

namespace {

class RecordingUndoC : public UndoRecorderI {
public:
    ~RecordingUndoC() override
    {
        for (DocObjectI* snapshot : m_aSnapshots)
            snapshot->release();
        for (DocObjectI* removed : m_aRemoved)
            removed->release();
    }
    void record_snapshot(DocObjectI* snapshot) override { m_aSnapshots.push_back(snapshot); }
    void record_event(DocObjectI* object, int event) override
    {
        if (event == EVENT_REMOVED)
            m_aRemoved.push_back(object);
        else
            m_aAdded.push_back(object);
    }

    std::vector<DocObjectI*> m_aSnapshots;
    std::vector<DocObjectI*> m_aAdded;
    std::vector<DocObjectI*> m_aRemoved;
};

TEST(Undo, KeyedSetValueRecordsTheTrackTheNewKeyAndSnapshots)
{
    RecordingUndoC undo;
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    p->set_undo(&undo);
    AnimControllerC* track = p->get_controller();
    float v = 2.0f;
    p->set_value(100, &v);
    ASSERT_EQ(track->get_key_count(), 1);
    ASSERT_EQ(undo.m_aAdded.size(), 1u);
    EXPECT_EQ(undo.m_aAdded[0], track->get_key(0));
    ASSERT_GE(undo.m_aSnapshots.size(), 2u);
    EXPECT_EQ(undo.m_aSnapshots[0]->get_source(), track);
    bool key_snapshot = false;
    for (DocObjectI* s : undo.m_aSnapshots)
        key_snapshot = key_snapshot || s->get_source() == track->get_key(0);
    EXPECT_TRUE(key_snapshot);
    // The recorders the track and key had before are back.
    EXPECT_EQ(track->get_undo(), nullptr);
    EXPECT_EQ(track->get_key(0)->get_undo(), nullptr);
    // The track snapshot holds the state from before the key was added.
    auto* track_snapshot = static_cast<AnimControllerC*>(undo.m_aSnapshots[0]);
    EXPECT_EQ(track_snapshot->get_key_count(), 0);
}

TEST(Undo, DeletedKeysGoToTheRecorder)
{
    RecordingUndoC undo;
    auto track = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, 0.0f), linear_key(10, 1.0f)});
    AnimKeyC* second = track->get_key(1);
    track->set_undo(&undo);
    track->del_key(1);
    ASSERT_EQ(undo.m_aRemoved.size(), 1u);
    EXPECT_EQ(undo.m_aRemoved[0], second);
    EXPECT_EQ(track->get_key_count(), 1);

    Owned<ActiveRangeC> range(new ActiveRangeC());
    range->set_undo(&undo);
    AnimKeyC* key = range->add_key(5);
    ASSERT_EQ(undo.m_aAdded.size(), 1u);
    EXPECT_EQ(undo.m_aAdded[0], key);
    range->del_key(0);
    EXPECT_EQ(undo.m_aRemoved.size(), 2u);
    EXPECT_EQ(range->get_key_count(), 0);
}

TEST(Undo, RangeKeyTimesAreChangedUnderUndo)
{
    RecordingUndoC undo;
    Owned<ActiveRangeC> range(new ActiveRangeC());
    range->add_key(5);
    range->set_undo(&undo);
    range->set_key_time(0, 50);
    ASSERT_EQ(undo.m_aSnapshots.size(), 1u);
    auto* before = static_cast<AnimKeyC*>(undo.m_aSnapshots[0]);
    EXPECT_EQ(before->get_source(), range->get_key(0));
    EXPECT_EQ(before->get_time(), 5);
    EXPECT_EQ(range->get_key_time(0), 50);
}

// Keys a track let go of (to the recorder, or left out by a restore) are
// edited after the track is gone: their edits must reach nothing of it.
// Under AddressSanitizer a key still pointing into the track fails here.
TEST(Undo, KeysTheTrackLetGoOfOutliveIt)
{
    KeepingUndoC undo;
    const float value = 4.0f;
    auto track = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, 0.0f), linear_key(10, 1.0f), linear_key(20, 2.0f)});
    track->set_undo(&undo);
    track->del_key(1);
    track->set_undo(nullptr);
    ASSERT_EQ(undo.m_aRemoved.size(), 1u);
    auto* removed = static_cast<FloatAnimKeyC*>(undo.m_aRemoved[0]);

    Owned<DocObjectI> snapshot(track->clone());
    auto* left_out = static_cast<FloatAnimKeyC*>(track->add_key(15));
    track->set_undo(&undo);
    track->restore(snapshot.get());
    track->set_undo(nullptr);
    ASSERT_EQ(track->get_key_count(), 2);
    ASSERT_EQ(undo.m_aRemoved.size(), 2u);
    EXPECT_EQ(undo.m_aRemoved[1], left_out);
    track.reset();

    removed->set_value(&value);
    removed->set_time(30);
    left_out->set_value(&value);
    left_out->set_time(40);
}

// After a restore the track's keys tell it of their edits again: a key
// changed through its object is what the track evaluates.
TEST(Undo, RestoredKeysStillTellTheirTrack)
{
    auto track = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, 0.0f), linear_key(100, 10.0f)});
    Owned<DocObjectI> snapshot(track->clone());
    track->restore(snapshot.get());
    float v = 0.0f;
    track->get_float(v, 50);
    EXPECT_FLOAT_EQ(v, 5.0f);
    const float twenty = 20.0f;
    float_key(*track, 1)->set_value(&twenty);
    track->get_float(v, 50);
    EXPECT_FLOAT_EQ(v, 10.0f);
}

}  // namespace
