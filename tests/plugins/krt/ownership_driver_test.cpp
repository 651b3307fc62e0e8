// Random sequences of edits, snapshots, copies, restores, undo and redo over
// the scene player's kinds that restore (see tests/player/sdk/ownership_driver.h).
#include <gtest/gtest.h>

#include "player/sdk/active_range.h"
#include "plugins/krt/krt_param_group.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_params.h"
#include "tests/player/sdk/ownership_driver.h"

namespace {

using ownership_driver::Edit;
using ownership_driver::Kind;
using ownership_driver::Rng;

// A parameter of a kind the exposed groups hold, added with a value.
void add_exposed(KrtParamGroupC* group, Rng& rng)
{
    static const int types[] = {ParameterI::TYPE_INT, ParameterI::TYPE_FLOAT, ParameterI::TYPE_VECTOR2,
                                ParameterI::TYPE_VECTOR3, ParameterI::TYPE_COLOR};
    // The 5 is the length of types, so the two must change together. The name is the same each
    // time and the number comes from 0 to 49, so one group can be handed the same pair twice.
    ParameterI* param = KrtParamGroupC::make_param(types[rng() % 5], group, "p", int(rng() % 50), 1);
    param->add_flags(ParameterI::FLAG_ANIMATED);
    // Set with no recorder, before the group receives the parameter: the starting value is part of
    // making it, not an edit of its own.
    ownership_driver::set_param(param, nullptr, rng);
    group->add_param(param);
}

// A group made by a name, with a parameter; a name the table has already
// changes nothing.
void add_group(KrtSceneParamsC* table, Rng& rng)
{
    const int before = table->get_group_count();
    const int32_t id = table->group_for_name(("g" + std::to_string(rng() % 6)).c_str());
    KrtParamGroupC* group = table->find_group(id);
    // The count tells a new group from a found one. With g0 and g3 in the table, drawing 3 leaves
    // the count at 2 and adds no parameter; drawing 5 makes it 3 and fills g5.
    if (group && table->get_group_count() > before)
        add_exposed(group, rng);
}

// What a table reads: its groups in the order of their IDs (its map's own
// order may differ from a snapshot's).
std::string table_reads(const KrtSceneParamsC* table)
{
    // The counter is read along with the groups, so a restore that brings back the groups but not
    // the counter reads differently. The space keeps 1 and 23 apart from 12 and 3.
    std::string out = std::to_string(table->get_group_counter()) + " " + std::to_string(table->get_entry_count());
    for (int i = 0; i < table->get_group_count(); ++i) {
        if (KrtParamGroupC* group = table->get_group_at(i))
            out += "|" + ownership_driver::saved(group);
    }
    return out;
}

// One of the table's groups, or its parameters, changed in place.
Edit change_table()
{
    return [](DocObjectI* o, Rng& rng) {
        auto* table = static_cast<KrtSceneParamsC*>(o);
        // Leaving here also keeps the draw below from taking a remainder by zero.
        if (table->get_group_count() == 0)
            return;
        KrtParamGroupC* group = table->get_group_at(int(rng() % unsigned(table->get_group_count())));
        if (!group)
            return;
        // The group works under the table's recorder for this edit only. Whatever it had before
        // must go back at the end, so no return may come between here and set_undo.
        UndoRecorderI* previous = group->begin_edit(table->get_undo());
        if (rng() % 2)
            add_exposed(group, rng);
        else
            ownership_driver::set_param(ownership_driver::any_param(group, rng), table->get_undo(), rng);
        group->set_undo(previous);
    };
}

TEST(KrtOwnershipDriver, RandomSequencesFreeEachPartOnceAndReadWhatTheyMust)
{
    // The effect and the table bring a reader of their own, because the table's groups have to be
    // read through table_reads; the two plain groups leave that field empty.
    const Kind kinds[] = {
        {"scene player effect",
         [](Rng& rng) -> DocObjectI* {
             auto* effect = new KrtPlayerEffectC();
             // The shift, the key and the group below give the effect's parts something to lose
             // before the first edit.
             ownership_driver::set_param(effect->transform_group()->get_param(KrtTransformParamGroupC::TIME_SHIFT),
                                         nullptr, rng);
             effect->get_active_range()->add_key(ownership_driver::any_time(rng));
             add_group(effect->scene_params(), rng);
             return effect;
         },
         {ownership_driver::rename_effect()},
         {ownership_driver::set_effect_part(),
          [](DocObjectI* o, Rng& rng) {
              auto* effect = static_cast<KrtPlayerEffectC*>(o);
              KrtSceneParamsC* table = effect->scene_params();
              // The recorder is passed down step by step: effect to table here, then table to
              // group inside change_table, which asks the table for it. Without this step the
              // change would run under whatever recorder the table already held.
              UndoRecorderI* previous = table->begin_edit(effect->get_undo());
              change_table()(table, rng);
              table->set_undo(previous);
          }},
         [](DocObjectI* o) {
             auto* effect = static_cast<KrtPlayerEffectC*>(o);
             return ownership_driver::saved(effect->transform_group()) + ownership_driver::saved(effect->attributes_group()) +
                    ownership_driver::saved(effect->get_active_range()) + table_reads(effect->scene_params());
         }},
        {"transform group",
         [](Rng& rng) -> DocObjectI* {
             auto* group = new KrtTransformParamGroupC();
             ownership_driver::set_param(ownership_driver::any_param(group, rng), nullptr, rng);
             return group;
         },
         {ownership_driver::rename_group()},
         {ownership_driver::set_group_param()},
         {}},
        {"exposed parameters' group",
         [](Rng& rng) -> DocObjectI* {
             auto* group = new KrtParamGroupC(nullptr, "g", 0);
             add_exposed(group, rng);
             return group;
         },
         {[](DocObjectI* o, Rng& rng) { add_exposed(static_cast<KrtParamGroupC*>(o), rng); },
          ownership_driver::rename_group()},
         {ownership_driver::set_group_param()},
         {}},
        {"exposed parameters' table",
         [](Rng& rng) -> DocObjectI* {
             auto* table = new KrtSceneParamsC();
             add_group(table, rng);
             return table;
         },
         {[](DocObjectI* o, Rng& rng) { add_group(static_cast<KrtSceneParamsC*>(o), rng); }},
         {change_table()},
         [](DocObjectI* o) { return table_reads(static_cast<KrtSceneParamsC*>(o)); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A kind that fails does not stop the loop; the trace above names it in the failure.
        EXPECT_EQ(ownership_driver::run(kind, 1, 200, 40), "");
    }
}

}  // namespace
