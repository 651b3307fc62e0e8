// The ownership table over the player's own kinds that restore.
#include <gtest/gtest.h>

#include "ownership_table.h"
#include "part_edit_table.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/param_list_group.h"
#include "track_builder.h"

namespace {

// Reads the track at tick 50, halfway between the keys at 0 and 100, so linear keys give (a + b) /
// 2: 1 and 2 read as 1.5. The cast is unchecked, so the object must be a track.
float track_value(DocObjectI* object)
{
    float v = 0.0f;
    static_cast<AnimControllerC*>(object)->get_float(v, 50);
    return v;
}

// Animated, keys (0, a) and (100, b).
FloatParameterC* animated_float(float a, float b)
{
    // The flag goes on before the first value is set, so both calls act on a parameter already
    // marked animated. Reading at 50 and editing key 0 rely on the track they leave.
    FloatParameterC* p = FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f);
    p->add_flags(ParameterI::FLAG_ANIMATED);
    p->set_value(0, &a);
    p->set_value(100, &b);
    return p;
}

// Samples at the same halfway tick as track_value, so a parameter and a bare track with equal keys
// answer alike.
float param_value(const ParameterI* param)
{
    float v = 0.0f;
    static_cast<const FloatParameterC*>(param)->get_value(50, v);
    return v;
}

// Every row builds its object from a pair (a, b) and reads back their mean, which lets one table
// drive four classes without knowing how any of them stores its keys.
TEST(RestoreCopy, EachObjectOwnsWhatItHoldsWhateverItIsHanded)
{
    const ownership_table::Kind kinds[] = {
        {"track",
         [](float a, float b) -> DocObjectI* {
             // release() here is the unique_ptr's: it gives up ownership without releasing the
             // track, which would otherwise go when the lambda returns. The caller must release
             // it.
             return make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, a), linear_key(100, b)}).release();
         },
         track_value},
        // Loaded keys are packed: the first snapshot makes their objects.
        {"loaded track",
         [](float a, float b) -> DocObjectI* {
             // The built track only feeds the round trip and goes with the lambda; the caller gets
             // the loaded one. EXPECT is used because ASSERT cannot return from a lambda that
             // returns a value.
             auto built = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, a), linear_key(100, b)});
             auto* track = new AnimControllerC();
             EXPECT_EQ(load_document(save_document(built.get()), track), CHUNK_OK);
             return track;
         },
         track_value},
        {"float parameter", [](float a, float b) -> DocObjectI* { return animated_float(a, b); },
         [](DocObjectI* object) { return param_value(static_cast<ParameterI*>(object)); }},
        // On from 100 a to 100 b: the middle of that span in hundreds of ticks.
        {"active range",
         [](float a, float b) -> DocObjectI* {
             auto* range = new ActiveRangeC();
             // With a = 1 and b = 2 the keys fall at 100 and 200, and (100 + 200) / 200 gives back
             // 1.5. The cast drops fractions, so a and b need at most two decimals to come back
             // exactly.
             range->add_key(static_cast<int>(100.0f * a));
             range->add_key(static_cast<int>(100.0f * b));
             return range;
         },
         [](DocObjectI* object) {
             const auto* range = static_cast<ActiveRangeC*>(object);
             return static_cast<float>(range->get_key_time(0) + range->get_key_time(1)) / 200.0f;
         }},
        {"parameter group",
         [](float a, float b) -> DocObjectI* {
             ParamListGroupC* group = ParamListGroupC::create(nullptr, "g", 0);
             FloatParameterC* p = animated_float(a, b);
             // The link is made from both sides, the parameter told its group and the group given
             // the parameter. Only the group is handed on, and the reader below finds the
             // parameter at index 0.
             p->set_parent(group);
             group->add_param(p);
             return group;
         },
         [](DocObjectI* object) { return param_value(static_cast<ParamListGroupC*>(object)->get_param(0)); }},
    };
    for (const auto& kind : kinds)
        ownership_table::run(kind);
}

// Beyond a value, each row says how to build an empty object in given storage, list its parts and
// edit one. The edit has to move the value off 1.5, or the table could not tell that it took
// effect.
TEST(RestoreCopy, WhatMustBeCopiedSharesNoPartAnEditReaches)
{
    using part_edit_table::Parts;
    const auto track = [](float a, float b) -> DocObjectI* {
        return make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, a), linear_key(100, b)}).release();
    };
    // Placement new allocates nothing for the object: the room must be storage of a destroyed
    // object of this same class, so that size and alignment fit.
    const auto track_at = [](void* room) -> DocObjectI* { return new (room) AnimControllerC(); };
    // The list starts with the track itself and goes on with its keys. Two live tracks always
    // differ in the first entry, so it is the keys that can reveal sharing.
    const auto track_parts = [](DocObjectI* object) {
        Parts parts;
        part_edit_table::add_keys(parts, static_cast<AnimControllerC*>(object));
        return parts;
    };
    // Key 0 becomes 42, so a track made from 1 and 2 reads (42 + 2) / 2 = 22 at tick 50.
    const auto edit_track = [](DocObjectI* object) { part_edit_table::set_first_key(static_cast<AnimControllerC*>(object)); };
    const part_edit_table::Kind kinds[] = {
        {"track", track, track_value, track_at, track_parts, edit_track},
        {"loaded track",
         [](float a, float b) -> DocObjectI* {
             auto built = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, a), linear_key(100, b)});
             auto* loaded = new AnimControllerC();
             EXPECT_EQ(load_document(save_document(built.get()), loaded), CHUNK_OK);
             return loaded;
         },
         track_value, track_at, track_parts, edit_track},
        {"float parameter", [](float a, float b) -> DocObjectI* { return animated_float(a, b); },
         [](DocObjectI* object) { return param_value(static_cast<ParameterI*>(object)); },
         [](void* room) -> DocObjectI* { return new (room) FloatParameterC(); },
         [](DocObjectI* object) {
             // Lists the controller and its keys, but not the parameter itself, which is a
             // separate object in each holder anyway.
             Parts parts;
             part_edit_table::add_keys(parts, static_cast<ParameterI*>(object)->get_controller());
             return parts;
         },
         [](DocObjectI* object) { part_edit_table::set_first_key(static_cast<ParameterI*>(object)->get_controller()); }},
        {"active range",
         [](float a, float b) -> DocObjectI* {
             auto* range = new ActiveRangeC();
             range->add_key(static_cast<int>(100.0f * a));
             range->add_key(static_cast<int>(100.0f * b));
             return range;
         },
         [](DocObjectI* object) {
             // Made from 1 and 2 this reads 1.5. The edit below moves key 0 from 100 to 0, giving
             // (0 + 200) / 200 = 1.0; it shows only because key 0 does not already start at 0.
             const auto* range = static_cast<ActiveRangeC*>(object);
             return static_cast<float>(range->get_key_time(0) + range->get_key_time(1)) / 200.0f;
         },
         [](void* room) -> DocObjectI* { return new (room) ActiveRangeC(); },
         [](DocObjectI* object) {
             Parts parts;
             part_edit_table::add_keys(parts, static_cast<ActiveRangeC*>(object));
             return parts;
         },
         [](DocObjectI* object) { static_cast<ActiveRangeC*>(object)->get_key(0)->set_time(0); }},
        {"parameter group",
         [](float a, float b) -> DocObjectI* {
             ParamListGroupC* group = ParamListGroupC::create(nullptr, "g", 0);
             FloatParameterC* p = animated_float(a, b);
             p->set_parent(group);
             group->add_param(p);
             return group;
         },
         [](DocObjectI* object) { return param_value(static_cast<ParamListGroupC*>(object)->get_param(0)); },
         [](void* room) -> DocObjectI* { return new (room) ParamListGroupC(); },
         [](DocObjectI* object) {
             // The deepest of the lists: group, parameters, their controllers and the keys, so
             // sharing at any of these levels is found.
             Parts parts;
             part_edit_table::add_params(parts, static_cast<ParamGroupI*>(object));
             return parts;
         },
         [](DocObjectI* object) {
             // Edits three levels down, from group to parameter to track to key, where a copy that
             // stopped at the group or the parameter would still reach the other holder.
             part_edit_table::set_first_key(static_cast<ParamListGroupC*>(object)->get_param(0)->get_controller());
         }},
    };
    // Each run makes its own objects, so rows do not affect one another. A kind goes through six
    // orphan cases, since the freed live object skips the release order variant, and two copy back
    // cases.
    for (const auto& kind : kinds) {
        part_edit_table::run_orphans(kind);
        part_edit_table::run_copy_back(kind);
    }
}

}  // namespace
