// The ownership table over the scene player's kinds that restore: the effect,
// its fixed groups, the exposed parameters' groups and their table.
#include <gtest/gtest.h>

#include "player/sdk/active_range.h"
#include "player/sdk/float_parameter.h"
#include "plugins/krt/krt_param_group.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_params.h"
#include "tests/player/sdk/ownership_table.h"

namespace {

// Animated, keys (0, a) and (100, b).
void animate(ParameterI* param, float a, float b)
{
    // The cast is unchecked, so the parameter has to be a float one; here that is either a
    // TIME_SHIFT or a parameter made with TYPE_FLOAT.
    auto* p = static_cast<FloatParameterC*>(param);
    p->add_flags(ParameterI::FLAG_ANIMATED);
    p->set_value(0, &a);
    p->set_value(100, &b);
}

// Samples at 50, halfway between the two keys that animate() sets, so the result depends on both
// of them and a copy that lost or shared either key reads differently.
float value_of(const ParameterI* param)
{
    float v = 0.0f;
    static_cast<const FloatParameterC*>(param)->get_value(50, v);
    return v;
}

KrtParamGroupC* exposed_group(float a, float b)
{
    // The group starts without a parent. The parameter is given the group as its parent when it is
    // made, and add_param() then puts it at index 0, where the reader looks for it.
    auto* group = new KrtParamGroupC(nullptr, "g", 0);
    ParameterI* param = KrtParamGroupC::make_param(ParameterI::TYPE_FLOAT, group, "f", 0, 1);
    animate(param, a, b);
    group->add_param(param);
    return group;
}

using Xform = KrtTransformParamGroupC;

TEST(KrtRestoreCopy, EachObjectOwnsWhatItHoldsWhateverItIsHanded)
{
    // Each kind pairs a maker, which builds an object from a and b, with a reader that reduces the
    // object to one float.
    const ownership_table::Kind kinds[] = {
        {"scene player effect",
         [](float a, float b) -> DocObjectI* {
             auto* effect = new KrtPlayerEffectC();
             animate(effect->transform_group()->get_param(Xform::TIME_SHIFT), a, b);
             // The range keys are integers, so a and b are scaled by 100 first: 0.25 becomes key
             // 25, and anything finer than a hundredth is cut off.
             effect->get_active_range()->add_key(static_cast<int>(100.0f * a));
             effect->get_active_range()->add_key(static_cast<int>(100.0f * b));
             // Called for its side effect: the group with id 3 has to be in the table before
             // find_group() can return it on the next line.
             effect->scene_params()->group_for_id(3, "exposed");
             KrtParamGroupC* group = effect->scene_params()->find_group(3);
             ParameterI* param = KrtParamGroupC::make_param(ParameterI::TYPE_FLOAT, group, "f", 0, 1);
             animate(param, a, b);
             group->add_param(param);
             return effect;
         },
         [](DocObjectI* object) {
             auto* effect = static_cast<KrtPlayerEffectC*>(object);
             const ActiveRangeC* range = effect->get_active_range();
             const float shift = value_of(effect->transform_group()->get_param(Xform::TIME_SHIFT));
             // Dividing the sum of the keys by 200 undoes the scaling and takes their mean: a = 1
             // and b = 3 give keys 100 and 300, and 400 / 200 = 2. Averaging this with the shift
             // lets a fault in either part move the result.
             return (shift + float(range->get_key_time(0) + range->get_key_time(1)) / 200.0f) / 2.0f;
         }},
        {"transform group",
         [](float a, float b) -> DocObjectI* {
             auto* group = new KrtTransformParamGroupC();
             animate(group->get_param(Xform::TIME_SHIFT), a, b);
             return group;
         },
         [](DocObjectI* object) { return value_of(static_cast<Xform*>(object)->get_param(Xform::TIME_SHIFT)); }},
        {"exposed parameters' group", [](float a, float b) -> DocObjectI* { return exposed_group(a, b); },
         [](DocObjectI* object) { return value_of(static_cast<KrtParamGroupC*>(object)->get_param(0)); }},
        {"exposed parameters' table",
         [](float a, float b) -> DocObjectI* {
             auto* table = new KrtSceneParamsC();
             table->group_for_id(3, "exposed");
             KrtParamGroupC* group = table->find_group(3);
             ParameterI* param = KrtParamGroupC::make_param(ParameterI::TYPE_FLOAT, group, "f", 0, 1);
             animate(param, a, b);
             group->add_param(param);
             return table;
         },
         [](DocObjectI* object) { return value_of(static_cast<KrtSceneParamsC*>(object)->find_group(3)->get_param(0)); }},
    };
    for (const auto& kind : kinds)
        ownership_table::run(kind);
}

// Between two live objects a restore is a copy: what the copies tell of
// their changes, and whom, stays this effect's.
TEST(KrtRestoreCopy, BetweenLiveObjectsARestoreKeepsParentsAndOwners)
{
    KrtPlayerEffectC a;
    KrtPlayerEffectC b;
    // Only b gets group 3, so a has to gain one of its own through the restore.
    b.scene_params()->group_for_id(3, "exposed");
    a.restore(&b);
    EXPECT_EQ(a.transform_group()->get_parent(), &a);
    EXPECT_EQ(a.attributes_group()->get_parent(), &a);
    for (int i = 0; i < KrtFixedParamGroupC::PARAM_COUNT; ++i) {
        EXPECT_EQ(a.transform_group()->get_param(i)->get_parent(), a.transform_group());
        EXPECT_EQ(a.attributes_group()->get_param(i)->get_parent(), a.attributes_group());
    }
    EXPECT_EQ(a.scene_params()->get_owner(), &a);
    // The assertion stops the test here on null, since the lines below go through this pointer.
    ASSERT_NE(a.scene_params()->find_group(3), nullptr);
    EXPECT_NE(a.scene_params()->find_group(3), b.scene_params()->find_group(3));
    // The parent of a group in the table is the effect, not the table.
    EXPECT_EQ(a.scene_params()->find_group(3)->get_parent(), &a);

    KrtParamGroupC exposed_by_a(&a, "a", 1);
    KrtParamGroupC exposed_by_b(&b, "b", 2);
    exposed_by_b.add_param(KrtParamGroupC::make_param(ParameterI::TYPE_FLOAT, &exposed_by_b, "f", 0, 1));
    exposed_by_a.restore(&exposed_by_b);
    EXPECT_EQ(exposed_by_a.get_parent(), &a);
    // The group had no parameters before the restore, so the one found here came from
    // exposed_by_b, and its parent must now be the new holder.
    ASSERT_EQ(exposed_by_a.get_param_count(), 1);
    EXPECT_EQ(exposed_by_a.get_param(0)->get_parent(), &exposed_by_a);

    // "Scene" tells the effect of the group restored from b's, not b.
    KrtSceneImporterC shown_by_a;
    KrtSceneImporterC shown_by_b;
    // Different importers let the checks at the end tell which of the two effects reacted.
    a.set_current_scene(&shown_by_a);
    b.set_current_scene(&shown_by_b);
    a.attributes_group()->restore(b.attributes_group());
    a.attributes_group()->notify_parent(KrtAttributesParamGroupC::SCENE, 0);
    EXPECT_EQ(a.attributes_group()->get_parent(), &a);
    // The notification cleared the current scene of a; had the restore carried over the parent of
    // the source group, b would have lost its scene instead.
    EXPECT_EQ(a.get_current_scene(), nullptr);
    EXPECT_EQ(b.get_current_scene(), &shown_by_b);
}

}  // namespace
