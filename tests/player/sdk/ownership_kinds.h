/*
 * Supplies the table of object kinds that the random sequences run over, each with a maker, its
 * shallow edits and its deep edits. The driver calls a maker for a fresh object it then owns, and
 * draws edits at random from both lists, with or without a recorder attached to the object. An
 * edit takes its recorder from the object it is handed and casts that object without a check, so
 * it may only be listed with a maker of the matching type. The list an edit stands in matters:
 * after a deep one the driver stops holding the object's snapshots to what they recorded, while
 * after a shallow one they must still read the same. No kind gives a reader, so objects are
 * compared by their saved bytes.
 */
#pragma once
// The player's own kinds that restore, as the random sequences of
// ownership_driver.h edit them.
#include <functional>
#include <string>
#include <vector>

#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/param_list_group.h"
#include "tests/player/sdk/ownership_driver.h"
#include "tests/player/sdk/track_builder.h"

namespace ownership_kinds {

using ownership_driver::any_time;
using ownership_driver::any_value;
using ownership_driver::Edit;
using ownership_driver::Kind;
using ownership_driver::Rng;

// A part the object stops holding, as a container lets one go.
inline void let_go(DocObjectI* owner, DocObjectI* part)
{
    // The owner's reference goes to exactly one place: the recorder takes it along with the
    // removal event, or it is released here. Doing both would free the part twice.
    if (UndoRecorderI* recorder = owner->get_undo())
        recorder->record_event(part, UndoRecorderI::EVENT_REMOVED);
    else
        part->release();
}

inline AnimControllerC* keyed_track(Rng& rng)
{
    // The track must be of the float type, since both this function and the deep edit cast its
    // keys to FloatAnimKeyC. It asks for one to four keys, and their grid times may coincide.
    AnimControllerC* track = AnimControllerC::create(AnimControllerC::TYPE_FLOAT);
    const int keys = 1 + int(rng() % 4);
    for (int k = 0; k < keys; ++k) {
        auto* key = dynamic_cast<FloatAnimKeyC*>(track->add_key(any_time(rng)));
        const float v = any_value(rng);
        key->set_value(&v);
    }
    // Values are set on the keys after they were added, so the track is prepared once all of them
    // are in place.
    track->prepare();
    return track;
}

// Edits of a track: a key added where the track's value is, a key removed,
// the end mode; in place, a key's value.
inline std::vector<Edit> track_shallow()
{
    return {
        [](DocObjectI* o, Rng& rng) { static_cast<AnimControllerC*>(o)->add_key(any_time(rng)); },
        [](DocObjectI* o, Rng& rng) {
            auto* track = static_cast<AnimControllerC*>(o);
            // Earlier removals can leave the track empty, and the remainder by a zero count would
            // then be undefined.
            if (track->get_key_count() > 0)
                track->del_key(int(rng() % unsigned(track->get_key_count())));
        },
        [](DocObjectI* o, Rng& rng) { static_cast<AnimControllerC*>(o)->set_end_ort(1 + int(rng() % 3)); },
    };
}

inline std::vector<Edit> track_deep()
{
    return {[](DocObjectI* o, Rng& rng) {
        auto* track = static_cast<AnimControllerC*>(o);
        if (track->get_key_count() == 0)
            return;
        auto* key = dynamic_cast<FloatAnimKeyC*>(track->get_key(int(rng() % unsigned(track->get_key_count()))));
        // The key is edited under the track's recorder, so its change lands in the same history as
        // the track's own edits. The recorder the key had before is put back afterwards.
        UndoRecorderI* previous = key->begin_edit(track->get_undo());
        const float v = any_value(rng);
        key->set_value(&v);
        key->set_undo(previous);
        // The value was set on the key directly, so the track has to be told to prepare that key
        // again.
        track->prepare_key(key);
    }};
}

// The track replaced by a copy with one more key; the former goes as a
// container lets a part go.
inline Edit replace_track()
{
    return [](DocObjectI* o, Rng& rng) {
        auto* param = static_cast<ParameterI*>(o);
        AnimControllerC* former = param->get_controller();
        if (!former)
            return;
        // The former track is left unchanged, which is what makes this a shallow edit: a snapshot
        // sharing it reads as before. It must stay alive until it has been duplicated and the
        // parameter points at the new track, so it is let go last.
        auto* track = static_cast<AnimControllerC*>(former->duplicate());
        track->add_key(any_time(rng));
        param->set_controller(track);
        let_go(param, former);
    };
}

inline Edit set_precision()
{
    return [](DocObjectI* o, Rng& rng) { static_cast<ParameterI*>(o)->set_precision(1 + int(rng() % 90)); };
}

// A parameter kind, animated with a value or two set.
inline Kind param_kind(const std::string& name, std::function<ParameterI*()> create)
{
    return {name,
            [create](Rng& rng) -> DocObjectI* {
                // The animated flag goes on before any value is set. Between zero and two values
                // follow, with no recorder because making the object is not an edit to undo.
                ParameterI* param = create();
                param->add_flags(ParameterI::FLAG_ANIMATED);
                for (int i = int(rng() % 3); i > 0; --i)
                    ownership_driver::set_param(param, nullptr, rng);
                return param;
            },
            {replace_track(), set_precision()},
            {[](DocObjectI* o, Rng& rng) { ownership_driver::set_param(static_cast<ParameterI*>(o), o->get_undo(), rng); }},
            {}};
}

inline FloatParameterC* float_param(ParamGroupI* parent, int id)
{
    // The parent is only passed to create; a caller that wants the parameter in a group still has
    // to add it.
    auto* param = FloatParameterC::create(parent, "f", 0.0f, id, 1, true, 0.0f, 0.0f, 0.1f);
    param->add_flags(ParameterI::FLAG_ANIMATED);
    return param;
}

inline std::vector<Kind> kinds()
{
    // Static because file parameters are handed pointers to these, and the edits run after this
    // function has returned.
    static FileHandleC files[2];
    files[0].set_save_index(0);
    files[1].set_save_index(1);
    // These locals are captured by copy in the makers below, so the addresses passed to create
    // point into the closure and stay valid after the return.
    const Vec2fC zero2(0.0f, 0.0f);
    const Vec3fC zero3(0.0f, 0.0f, 0.0f);
    const ColorC black(0.0f, 0.0f, 0.0f, 1.0f);
    return {
        {"track", [](Rng& rng) -> DocObjectI* { return keyed_track(rng); }, track_shallow(), track_deep(), {}},
        // Loaded keys are packed until something asks for their objects.
        {"loaded track",
         [](Rng& rng) -> DocObjectI* {
             // The built track serves only as the source of the saved bytes and is released by its
             // owner at the end of the maker; the loaded one goes to the driver.
             Owned<AnimControllerC> built(keyed_track(rng));
             auto* track = new AnimControllerC();
             EXPECT_EQ(load_document(save_document(built.get()), track), CHUNK_OK);
             return track;
         },
         track_shallow(), track_deep(), {}},
        {"active range",
         [](Rng& rng) -> DocObjectI* {
             auto* range = new ActiveRangeC();
             for (int k = 1 + int(rng() % 3); k > 0; --k)
                 range->add_key(any_time(rng));
             return range;
         },
         {[](DocObjectI* o, Rng& rng) { static_cast<ActiveRangeC*>(o)->add_key(any_time(rng)); },
          [](DocObjectI* o, Rng& rng) {
              auto* range = static_cast<ActiveRangeC*>(o);
              if (range->get_key_count() > 0)
                  range->del_key(int(rng() % unsigned(range->get_key_count())));
          },
          [](DocObjectI* o, Rng& rng) { static_cast<ActiveRangeC*>(o)->set_start(any_time(rng)); }},
         {[](DocObjectI* o, Rng& rng) {
             auto* range = static_cast<ActiveRangeC*>(o);
             // Moving a key changes it in place, so this is listed as deep, unlike adding or
             // removing one.
             if (range->get_key_count() > 0)
                 range->set_key_time(int(rng() % unsigned(range->get_key_count())), any_time(rng));
         }},
         {}},
        param_kind("int parameter", [] { return IntParameterC::create(nullptr, "i", 0, 1, 1, true, 0, 0, 1); }),
        param_kind("float parameter", [] { return float_param(nullptr, 1); }),
        param_kind("vector2 parameter",
                   [=] { return Vector2ParameterC::create(nullptr, "v", &zero2, 1, 1, true, &zero2, &zero2, 0.1f); }),
        param_kind("vector3 parameter",
                   [=] { return Vector3ParameterC::create(nullptr, "v", &zero3, 1, 1, true, &zero3, &zero3, 0.1f); }),
        param_kind("colour parameter", [=] { return ColorParameterC::create(nullptr, "c", &black, 1, 1, true); }),
        {"text parameter", [](Rng&) -> DocObjectI* { return TextParameterC::create(nullptr, "t", "text", 1, 1); },
         {[](DocObjectI* o, Rng& rng) { ownership_driver::set_param(static_cast<ParameterI*>(o), o->get_undo(), rng); },
          set_precision()},
         {},
         {}},
        {"file parameter",
         [](Rng&) -> DocObjectI* {
             return FileParameterC::create(nullptr, "file", SuperClassIdC(), ClassIdC(), 1, 1, false);
         },
         {[](DocObjectI* o, Rng& rng) {
              // About one draw in three sets no file, the others one of the two. The edit is
              // listed as shallow, so snapshots must keep the file they recorded.
              static_cast<FileParameterC*>(o)->set_value(any_time(rng), rng() % 3 ? &files[rng() % 2] : nullptr);
          },
          set_precision()},
         {},
         {}},
        // Parameters added and removed; in place, one set.
        {"parameter group",
         [](Rng& rng) -> DocObjectI* {
             ParamListGroupC* group = ParamListGroupC::create(nullptr, "g", 0);
             for (int i = 1 + int(rng() % 2); i > 0; --i) {
                 FloatParameterC* param = float_param(group, i);
                 ownership_driver::set_param(param, nullptr, rng);
                 group->add_param(param);
             }
             return group;
         },
         {[](DocObjectI* o, Rng& rng) {
              auto* group = static_cast<ParamListGroupC*>(o);
              // The id is drawn from 0 to 99 and may repeat one already in the group. The value is
              // set without a recorder before the parameter joins, so only the addition is left
              // for the group to record.
              FloatParameterC* param = float_param(group, int(rng() % 100));
              ownership_driver::set_param(param, nullptr, rng);
              group->add_param(param);
          },
          [](DocObjectI* o, Rng& rng) {
              auto* group = static_cast<ParamListGroupC*>(o);
              if (group->get_param_count() == 0)
                  return;
              const int index = int(rng() % unsigned(group->get_param_count()));
              // The parameter is fetched before the removal, as the index no longer names it
              // afterwards. Removing it does not release it, so the group's reference is then let
              // go explicitly.
              ParameterI* param = group->get_param(index);
              group->remove_param(index);
              let_go(group, param);
          },
          ownership_driver::rename_group()},
         {ownership_driver::set_group_param()},
         {}},
    };
}

}  // namespace ownership_kinds
