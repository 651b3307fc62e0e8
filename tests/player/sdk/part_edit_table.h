#pragma once
// Tables over kinds whose parts a host can edit in place, where what an
// object takes decides whether such an edit reaches another object.
//
// run_orphans: a snapshot outlives the object it was taken from (a snapshot
// of a snapshot, the snapshot; or a snapshot, its live object), and a new
// live object is made where that was: restored or copied from the orphan,
// the new object must take its own copies, not the parts the orphan shares
// with the original, so that an edit through it leaves both as they were.
// The new object is built in the freed object's room (its storage kept, its
// life ended), so the address is the same in every build, the sanitizer's
// too.
//
// run_copy_back: a live object copied from its own snapshot, after it
// dropped the parts the snapshot holds, takes copies of its own: an edit
// through it leaves the snapshot, and an undo to it, as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/doc_object.h"
#include "player/sdk/effect.h"
#include "player/sdk/param_group.h"
#include "player/sdk/parameter.h"

namespace part_edit_table {

using Parts = std::vector<const DocObjectI*>;

struct Kind {
    std::string name;
    // make (a, b): a live object answering value() = (a + b) / 2.
    std::function<DocObjectI*(float a, float b)> make;
    std::function<float(DocObjectI*)> value;
    // An empty live object of the class the kind's snapshots are of, built
    // in `room`.
    std::function<DocObjectI*(void* room)> make_at;
    // Every part the object holds, at every depth.
    std::function<Parts(DocObjectI*)> parts;
    // Changes a part of the object in place, as a host edits one.
    std::function<void(DocObjectI*)> edit;
};

inline void add_keys(Parts& parts, const AnimControllerC* track)
{
    if (!track)
        return;
    parts.push_back(track);
    for (int k = 0; k < track->get_key_count(); ++k)
        parts.push_back(track->get_key(k));
}

inline void add_keys(Parts& parts, const ActiveRangeC* range)
{
    if (!range)
        return;
    parts.push_back(range);
    for (int k = 0; k < range->get_key_count(); ++k)
        parts.push_back(range->get_key(k));
}

inline void add_params(Parts& parts, const ParamGroupI* group)
{
    if (!group)
        return;
    parts.push_back(group);
    for (int p = 0; p < group->get_param_count(); ++p) {
        const ParameterI* param = group->get_param(p);
        parts.push_back(param);
        add_keys(parts, param->get_controller());
    }
}

inline void add_effect(Parts& parts, EffectI* effect)
{
    parts.push_back(effect);
    add_keys(parts, effect->get_active_range());
    for (int g = 0; g < effect->get_gizmo_count(); ++g)
        add_params(parts, effect->get_gizmo(g));
}

// Key 0 of `track` takes the value 42.
inline void set_first_key(AnimControllerC* track)
{
    const float v = 42.0f;
    static_cast<FloatAnimKeyC*>(track->get_key(0))->set_value(&v);
    track->prepare();
}

// The object freed is the middle snapshot (the orphan's source), or the
// live object itself (the orphan is then its snapshot).
inline void run_orphans(const Kind& kind)
{
    for (const bool live_freed : {false, true}) {
        for (const bool copy : {false, true}) {
            for (const bool witness_first : {false, true}) {
                if (live_freed && witness_first)
                    continue;
                SCOPED_TRACE(kind.name + (copy ? ": copied" : ": restored") + " from " +
                             (live_freed ? "a snapshot, made where its live object was"
                                         : "a snapshot's snapshot, made where the snapshot was") +
                             (witness_first ? ", the other holder released first" : ""));
                DocObjectI* original = kind.make(1.0f, 2.0f);
                DocObjectI* freed = live_freed ? original : original->clone();
                DocObjectI* orphan = freed->clone();
                // What must keep its parts to itself: the original, or the
                // orphan once the original is gone.
                DocObjectI* witness = live_freed ? orphan : original;
                EXPECT_EQ(kind.value(orphan), 1.5f);
                void* room = freed;
                freed->~DocObjectI();
                DocObjectI* made = kind.make_at(room);
                ASSERT_EQ(static_cast<void*>(made), room);
                // As a history takes one before the change.
                DocObjectI* own_snapshot = made->clone();
                if (copy)
                    made->copy(orphan);
                else
                    made->restore(orphan);
                EXPECT_EQ(kind.value(made), 1.5f);
                const Parts mine = kind.parts(made);
                for (const DocObjectI* part : kind.parts(witness))
                    EXPECT_EQ(std::count(mine.begin(), mine.end(), part), 0);
                kind.edit(made);
                EXPECT_NE(kind.value(made), 1.5f);
                EXPECT_EQ(kind.value(witness), 1.5f);
                EXPECT_EQ(kind.value(orphan), 1.5f);
                if (witness_first)
                    original->release();
                made->release();
                own_snapshot->release();
                EXPECT_EQ(kind.value(orphan), 1.5f);
                orphan->release();
                if (!witness_first && !live_freed)
                    original->release();
            }
        }
    }
}

inline void run_copy_back(const Kind& kind)
{
    for (const bool snapshot_first : {false, true}) {
        SCOPED_TRACE(kind.name + ": copied from its own snapshot after dropping its parts, then edited" +
                     (snapshot_first ? ", the snapshot released first" : ""));
        DocObjectI* live = kind.make(1.0f, 2.0f);
        DocObjectI* snapshot = live->clone();
        DocObjectI* other = kind.make(0.0f, 10.0f);
        live->copy(other);
        other->release();
        EXPECT_EQ(kind.value(live), 5.0f);
        live->copy(snapshot);
        EXPECT_EQ(kind.value(live), 1.5f);
        kind.edit(live);
        EXPECT_NE(kind.value(live), 1.5f);
        EXPECT_EQ(kind.value(snapshot), 1.5f);
        live->restore(snapshot);
        EXPECT_EQ(kind.value(live), 1.5f);
        if (snapshot_first)
            snapshot->release();
        live->release();
        if (!snapshot_first)
            snapshot->release();
    }
}

}  // namespace part_edit_table

