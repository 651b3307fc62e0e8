/*
 * Tests a group of parameters and an effect that owns one: loading, saving, copying, snapshots and
 * change notices. A change set on a parameter goes to the group that holds it and on to the
 * group's parent effect, whose answer returns to the caller. Loading fills parameters that already
 * exist, matched by id and kind, so each load test first builds an object with the layout it
 * expects. A copy gets parameters of its own, while a snapshot points at those of its source and
 * so has to be released before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunk_fixture.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/effect.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/text_parameter.h"
#include "player/sdk/vector2_parameter.h"
#include "track_builder.h"

namespace {

// The smallest effect: one group, and a record of change notifications.
class TestEffectC : public EffectI {
public:
    // The group gets this effect as its parent, which is how changes find their way to
    // on_param_changed; its id 3 comes first in each logged change.
    TestEffectC() : m_pGroup(ParamListGroupC::create(this, "Settings", 3)) {}
    // An object made from a source creates no group: m_pGroup stays null and get_gizmo(0) answers
    // null.
    explicit TestEffectC(DocObjectI* source) : EffectI(source) {}
    ~TestEffectC() override
    {
        // Only an effect without a source has created a group, so only that one releases it.
        if (!m_pSource)
            DataObjectI::release(m_pGroup);
    }

    TestEffectC* create() override { return new TestEffectC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new TestEffectC(source); }
    int get_gizmo_count() override { return 1; }
    ParamGroupI* get_gizmo(int index) override { return index == 0 ? m_pGroup : nullptr; }
    ClassIdC get_class_id() override { return ClassIdC(1, 2); }
    const char* get_class_name() override { return "Test"; }
    void set_position_range(const Vec2fC*, const Vec2fC*) override {}
    ParameterI* get_transform_param(int) override { return nullptr; }
    int on_param_changed(int group_id, int param_id, int time) override
    {
        m_aChanges.push_back({group_id, param_id, time});
        // An arbitrary value that the notification test expects back from set_value, which proves
        // that the effect's answer is passed all the way up.
        return 42;
    }
    bool hit_test(const Vec2fC*) override { return false; }
    void initialize(int, DeviceRegistryC*, TickClockC*) override {}
    void do_frame(int, DeviceRegistryC*, TickClockC*) override {}
    Box2fC get_bbox() override { return Box2fC(); }
    const Transform2C* get_transform() override { return &m_transform; }

    ParamListGroupC* group() { return m_pGroup; }
    std::vector<std::vector<int>> m_aChanges;

private:
    ParamListGroupC* m_pGroup = nullptr;
    Transform2C m_transform;
};

// A group as an effect's constructor builds it.
Owned<ParamListGroupC> make_group(EffectI* parent = nullptr)
{
    // The order of the add_param calls fixes the indices the tests use: Count 0, Size 1, Tint 2,
    // Caption 3. Their ids are 1, 5, 9 and 12, so an index and an id are not interchangeable.
    Owned<ParamListGroupC> group(ParamListGroupC::create(parent, "Look", 1));
    group->add_param(IntParameterC::create(group.get(), "Count", 2, 1, 1, true, 0, 10, 1));
    // Equal bounds give Size no range, so the tests can store values such as 7.5 without having
    // them clamped.
    group->add_param(FloatParameterC::create(group.get(), "Size", 1.0f, 5, 1, true, 0.0f, 0.0f, 0.1f));
    const ColorC white(1, 1, 1, 1);
    group->add_param(ColorParameterC::create(group.get(), "Tint", &white, 9, 1, true));
    group->add_param(TextParameterC::create(group.get(), "Caption", "hello", 12, 1));
    return group;
}

// The cast holds only for a group laid out as make_group does it, with a float at index 1.
float size_at(ParamGroupI& group, int time)
{
    float value = 0.0f;
    static_cast<FloatParameterC*>(group.get_param(1))->get_value(time, value);
    return value;
}

TEST(ParamListGroup, LoadFillsParametersByIdAndKind)
{
    ChunkFixtureC f;
    // The chunks that follow use 0x2000 plus a parameter's id as their own id, so 0x2005 is meant
    // for Size.
    f.begin(ParamListGroupC::CHUNK_GROUP).text("Stored name").i32(0x41).end();
    // id 5 stored as a float: filled, whatever the chunk's version.
    f.begin(0x2005, 3).i32(ParameterI::TYPE_FLOAT);
    // The four floats are value, increment, minimum and maximum. The first end() closes the value
    // chunk, the second the parameter chunk around it.
    f.begin(FloatParameterC::CHUNK_VALUE).f32(7.5f).f32(0.1f).f32(0.0f).f32(0.0f).end().end();
    // id 1 stored as a float, but the group's id 1 is an integer: skipped.
    f.begin(0x2001, 4).i32(ParameterI::TYPE_FLOAT);
    f.begin(FloatParameterC::CHUNK_VALUE).f32(9.0f).f32(0.1f).f32(0.0f).f32(0.0f).end().end();
    // No parameter with id 77.
    f.begin(0x2000 + 77).i32(ParameterI::TYPE_INT).end();
    f.begin(0x0500).i32(0).end();
    auto group = make_group();
    EXPECT_EQ(load_document(f.finish(), group.get()), CHUNK_END);
    EXPECT_STREQ(group->get_name(), "Stored name");
    EXPECT_EQ(group->get_flags(), 0x41);
    EXPECT_EQ(size_at(*group, 0), 7.5f);
    int count = -1;
    static_cast<IntParameterC*>(group->get_param(0))->get_value(0, count);
    // Still the 2 from make_group: the 9.0 stored under id 1 was dropped because of its kind.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(group->get_param_count(), 4);
}

TEST(ParamListGroup, RoundTripComparesValuesAtSeveralTicks)
{
    auto group = make_group();
    group->set_flags(0x44);
    auto* size = static_cast<FloatParameterC*>(group->get_param(1));
    // The flag has to be on before the values are set, so that the three calls below add keys to
    // the track.
    size->add_flags(ParameterI::FLAG_ANIMATED);
    for (auto [t, v] : {std::pair{0, 1.0f}, {200, 4.0f}, {800, 2.0f}})
        size->set_value(t, &v);
    auto* count = static_cast<IntParameterC*>(group->get_param(0));
    const int five = 5;
    count->set_value(0, &five);
    static_cast<TextParameterC*>(group->get_param(3))->set_value(0, "changed");

    auto loaded = make_group();
    // Starts at -1 so that the 0 checked below must have been written by the save.
    int saved = -1;
    const auto bytes = save_document(group.get(), &saved);
    EXPECT_EQ(saved, 0);
    const int result = load_document(bytes, loaded.get());
    EXPECT_TRUE(result == CHUNK_OK || result == CHUNK_END) << result;
    EXPECT_EQ(loaded->get_flags(), 0x44);
    EXPECT_STREQ(loaded->get_name(), "Look");
    // Covers ticks before the first key, on each key, between keys and after the last one.
    for (int t : {-100, 0, 100, 200, 500, 800, 2000})
        EXPECT_EQ(size_at(*loaded, t), size_at(*group, t)) << "tick " << t;
    int value = 0;
    static_cast<IntParameterC*>(loaded->get_param(0))->get_value(0, value);
    EXPECT_EQ(value, 5);
    EXPECT_STREQ(static_cast<TextParameterC*>(loaded->get_param(3))->get_value(0, nullptr, 0), "changed");
}

TEST(ParamListGroup, ListOperations)
{
    auto group = make_group();
    EXPECT_EQ(group->get_param(group->get_param_count()), nullptr);
    EXPECT_EQ(group->get_param(-1), nullptr);
    EXPECT_EQ(group->find_param(9), group->get_param(2));
    EXPECT_EQ(group->find_param(8), nullptr);
    group->add_param(nullptr);
    EXPECT_EQ(group->get_param_count(), 4);
    // Taken over while index 0 still refers to it: remove_param drops the parameter from the list
    // without releasing it, so the test has to.
    Owned<ParameterI> removed(group->get_param(0));
    group->remove_param(0);
    // An index past the end is ignored, so the count goes from 4 to 3 and not to 2.
    group->remove_param(10);
    EXPECT_EQ(group->get_param_count(), 3);
    EXPECT_EQ(group->find_param(1), nullptr);
    // This group was made without a parent, so there is nobody to notify and the answer is 0.
    EXPECT_EQ(group->notify_parent(5, 0), 0);
}

TEST(ParamListGroup, CopyReplacesTheParameters)
{
    auto source = make_group();
    Owned<ParamListGroupC> target(ParamListGroupC::create(nullptr, "Other", 8));
    // Id 99 does not occur in the source, so finding it after the copy would mean that the old
    // list was kept.
    target->add_param(FloatParameterC::create(target.get(), "Old", 0.0f, 99, 1, false, 0.0f, 0.0f, 0.1f));
    target->copy(source.get());
    EXPECT_STREQ(target->get_name(), "Look");
    EXPECT_EQ(target->get_id(), 1);
    ASSERT_EQ(target->get_param_count(), 4);
    EXPECT_EQ(target->find_param(99), nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(target->get_param(i), source->get_param(i));
        EXPECT_EQ(target->get_param(i)->get_id(), source->get_param(i)->get_id());
        // A copy tells the group that holds it of its changes.
        EXPECT_EQ(target->get_param(i)->get_parent(), target.get());
    }

    // Declared after source and therefore destroyed before it, while the parameters it shares
    // still exist.
    Owned<ParamListGroupC> snapshot(static_cast<ParamListGroupC*>(source->clone()));
    EXPECT_EQ(snapshot->get_param(2), source->get_param(2));
    EXPECT_EQ(snapshot->get_param(2)->get_parent(), source.get());
}

TEST(Effect, ParameterChangesReachTheEffect)
{
    TestEffectC effect;
    auto* size = FloatParameterC::create(effect.group(), "Size", 1.0f, 5, 1, false, 0.0f, 0.0f, 0.1f);
    effect.group()->add_param(size);
    const float v = 3.0f;
    EXPECT_EQ(size->set_value(250, &v), 42);
    ASSERT_EQ(effect.m_aChanges.size(), 1u);
    // Group id 3, parameter id 5 and the tick passed to set_value, in the order on_param_changed
    // logs them.
    EXPECT_EQ(effect.m_aChanges[0], (std::vector<int>{3, 5, 250}));
}

TEST(Effect, SaveAndLoadNameFlagsAndActiveRange)
{
    TestEffectC effect;
    EXPECT_EQ(effect.get_flags(), 0x24);
    EXPECT_EQ(effect.get_super_class_id(), SUPER_CLASS_EFFECT);
    effect.set_name(std::string(300, 'e').c_str());
    effect.add_flags(0x100);
    effect.get_active_range()->set_start(64);
    // The first key switches the effect on and the second switches it off, each from its own tick:
    // active at 100, inactive at 400.
    effect.get_active_range()->add_key(100);
    effect.get_active_range()->add_key(400);

    TestEffectC loaded;
    int saved = -1;
    EXPECT_EQ(load_document(save_document(&effect, &saved), &loaded), CHUNK_OK);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(std::string(loaded.get_name()), std::string(255, 'e'));
    // The initial 0x24 with 0x100 added gives 0x124.
    EXPECT_EQ(loaded.get_flags(), 0x124);
    EXPECT_EQ(loaded.get_active_range()->get_start(), 64);
    EXPECT_TRUE(loaded.get_active_range()->is_active(100));
    EXPECT_FALSE(loaded.get_active_range()->is_active(400));
}

TEST(Effect, CopyDeepCopiesTheActiveRangeAndSnapshotsShareIt)
{
    TestEffectC effect;
    effect.set_name("Sun");
    effect.get_active_range()->add_key(10);
    Owned<TestEffectC> copy(effect.create());
    copy->copy(&effect);
    EXPECT_STREQ(copy->get_name(), "Sun");
    ASSERT_EQ(copy->get_active_range()->get_key_count(), 1);
    EXPECT_NE(copy->get_active_range(), effect.get_active_range());
    {
        Owned<TestEffectC> snapshot(static_cast<TestEffectC*>(effect.clone()));
        EXPECT_EQ(snapshot->get_active_range(), effect.get_active_range());
    }
    // Read after the snapshot is gone: releasing a snapshot must leave the range it shared intact.
    EXPECT_EQ(effect.get_active_range()->get_key_count(), 1);
}

}  // namespace
