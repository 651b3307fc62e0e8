// The ownership table over the document's own kinds that restore: a layer
// holds its range and effects, a scene its layers.
#include <gtest/gtest.h>

#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/active_range.h"
#include "player/sdk/file_handle.h"
#include "tests/player/document/document_fakes.h"
#include "tests/player/sdk/ownership_table.h"
#include "tests/player/sdk/part_edit_table.h"

namespace {

// On from 100 a to 100 b: the middle of that span in hundreds of ticks.
void span(ActiveRangeC* range, float a, float b)
{
    // The bounds 1 and 2 become keys at 100 and 200. The range must be empty before, as middle
    // reads the first two keys.
    range->add_key(static_cast<int>(100.0f * a));
    range->add_key(static_cast<int>(100.0f * b));
}

// Dividing by 200 takes the mean and undoes the factor of 100 in one step: keys at 100 and 200
// give 300 / 200 = 1.5.
float middle(const ActiveRangeC* range)
{
    return static_cast<float>(range->get_key_time(0) + range->get_key_time(1)) / 200.0f;
}

// A layer whose range and whose one effect's range both span (a, b).
LayerC* layer(float a, float b)
{
    // The same span goes into both places, so layer_value gives the plain middle (a + b) / 2 as
    // long as the two agree.
    auto* made = new LayerC();
    span(made->get_active_range(), a, b);
    auto* effect = new FakeEffectC();
    span(effect->get_active_range(), a, b);
    made->insert_effect(effect);
    return made;
}

// Averaging both parts shows a copy that moved only one of them. If a (0, 10) layer took the range
// of a (1, 2) layer but kept its own effect, the result would be (1.5 + 5) / 2 = 3.25 instead of
// 1.5. The layer needs at least one effect.
float layer_value(const LayerC* layer)
{
    return (middle(layer->get_active_range()) + middle(layer->get_effect(0)->get_active_range())) / 2.0f;
}

TEST(DocumentRestoreCopy, EachObjectOwnsWhatItHoldsWhateverItIsHanded)
{
    // An entry pairs a maker with a function that reads one number back. For all three kinds that
    // number is (a + b) / 2, so the table can compare them without knowing the type.
    const ownership_table::Kind kinds[] = {
        {"layer", [](float a, float b) -> DocObjectI* { return layer(a, b); },
         [](DocObjectI* object) { return layer_value(static_cast<LayerC*>(object)); }},
        {"scene",
         [](float a, float b) -> DocObjectI* {
             auto* scene = new SceneC();
             LayerC* held = layer(a, b);
             held->set_parent(scene);
             scene->add_layer(held);
             return scene;
         },
         [](DocObjectI* object) { return layer_value(static_cast<SceneC*>(object)->get_layer(0)); }},
        // Two files of ids 100 a and 100 b, each with its picture.
        {"file list",
         [](float a, float b) -> DocObjectI* {
             // Bounds 1 and 2 give ids 100 and 200, which the reader below turns into 300 / 200 =
             // 1.5, the same as for a layer.
             auto* list = new FileListC();
             list->add_importable(new FakeImageC("a.png"), 0)->set_file_id(static_cast<uint32_t>(100.0f * a));
             list->add_importable(new FakeImageC("b.png"), 0)->set_file_id(static_cast<uint32_t>(100.0f * b));
             return list;
         },
         [](DocObjectI* object) {
             const auto* list = static_cast<FileListC*>(object);
             return static_cast<float>(list->get_file(0)->get_file_id() + list->get_file(1)->get_file_id()) / 200.0f;
         }},
    };
    for (const auto& kind : kinds)
        ownership_table::run(kind);
}

TEST(DocumentRestoreCopy, WhatMustBeCopiedSharesNoPartAnEditReaches)
{
    using part_edit_table::Parts;
    // Beyond the maker and the value, an entry can build an empty object in memory it is given,
    // list the parts an edit could reach, and change one of those parts in place. The room passed
    // in must fit the class in size and alignment, as placement new does not check it.
    const part_edit_table::Kind kinds[] = {
        {"layer", [](float a, float b) -> DocObjectI* { return layer(a, b); },
         [](DocObjectI* object) { return layer_value(static_cast<LayerC*>(object)); },
         [](void* room) -> DocObjectI* { return new (room) LayerC(); },
         [](DocObjectI* object) {
             auto* held = static_cast<LayerC*>(object);
             // Collects the keys of the layer's own range and then the parts of its effects, so
             // sharing is noticed at either depth.
             Parts parts;
             part_edit_table::add_keys(parts, held->get_active_range());
             for (int e = 0; e < held->get_effect_count(); ++e)
                 part_edit_table::add_effect(parts, held->get_effect(e));
             return parts;
         },
         [](DocObjectI* object) { static_cast<LayerC*>(object)->get_active_range()->get_key(0)->set_time(0); }},
        {"effect",
         [](float a, float b) -> DocObjectI* {
             auto* effect = new FakeEffectC();
             span(effect->get_active_range(), a, b);
             return effect;
         },
         [](DocObjectI* object) { return middle(static_cast<EffectI*>(object)->get_active_range()); },
         [](void* room) -> DocObjectI* { return new (room) FakeEffectC(); },
         [](DocObjectI* object) {
             Parts parts;
             part_edit_table::add_effect(parts, static_cast<EffectI*>(object));
             return parts;
         },
         [](DocObjectI* object) { static_cast<EffectI*>(object)->get_active_range()->get_key(0)->set_time(0); }},
        {"file list",
         [](float a, float b) -> DocObjectI* {
             auto* list = new FileListC();
             list->add_importable(new FakeImageC("a.png"), 0)->set_file_id(static_cast<uint32_t>(100.0f * a));
             list->add_importable(new FakeImageC("b.png"), 0)->set_file_id(static_cast<uint32_t>(100.0f * b));
             return list;
         },
         [](DocObjectI* object) {
             const auto* list = static_cast<FileListC*>(object);
             return static_cast<float>(list->get_file(0)->get_file_id() + list->get_file(1)->get_file_id()) / 200.0f;
         },
         [](void* room) -> DocObjectI* { return new (room) FileListC(); },
         [](DocObjectI* object) {
             const auto* list = static_cast<FileListC*>(object);
             Parts parts;
             // The handle and its importable are listed separately, because a copied handle could
             // still point at the other list's picture. Two files give four entries.
             for (int f = 0; f < list->get_file_count(); ++f) {
                 parts.push_back(list->get_file(f));
                 parts.push_back(list->get_file(f)->get_importable());
             }
             return parts;
         },
         [](DocObjectI* object) { static_cast<FileListC*>(object)->get_file(0)->set_file_id(0); }},
    };
    for (const auto& kind : kinds) {
        part_edit_table::run_orphans(kind);
        part_edit_table::run_copy_back(kind);
    }
}

// The holder sets the parent: an effect or a layer copied or restored from
// one held elsewhere (or from a snapshot of it) stays its holder's, and
// names a live holder once the other's is gone.
TEST(DocumentRestoreCopy, ACopiedOrRestoredEffectOrLayerKeepsItsOwnParent)
{
    // Two ways of handing over times two sources make four rows, and the trace text names the row
    // that failed. Objects are built anew in each row, since the checks release them.
    for (const bool copy : {false, true}) {
        for (const bool from_snapshot : {false, true}) {
            const std::string row = std::string(copy ? "copied" : "restored") + " from " +
                                    (from_snapshot ? "a snapshot of " : "") + "one held elsewhere";
            {
                SCOPED_TRACE("an effect " + row);
                LayerC* a = layer(1.0f, 2.0f);
                LayerC* b = layer(0.0f, 10.0f);
                EffectI* in_b = b->get_effect(0);
                // A clone belongs to this test and is released below; the effect taken straight
                // from a still belongs to a and must not be.
                DocObjectI* handed = from_snapshot ? a->get_effect(0)->clone() : a->get_effect(0);
                if (copy)
                    in_b->copy(handed);
                else
                    in_b->restore(handed);
                // The middle of a's (1, 2) span; b's own (0, 10) would still give 5, so this
                // proves that the contents came across.
                EXPECT_EQ(middle(in_b->get_active_range()), 1.5f);
                if (handed != a->get_effect(0))
                    handed->release();
                // Released before the parent is looked at: a parent pointer taken over from the
                // other effect would now point to a freed layer. The ASSERT stops the test before
                // the next line follows such a pointer.
                a->release();
                ASSERT_EQ(in_b->get_parent(), b);
                EXPECT_EQ(in_b->get_parent()->get_effect(0), in_b);
                b->release();
            }
            {
                SCOPED_TRACE("a layer " + row);
                auto* a = new SceneC();
                auto* b = new SceneC();
                a->add_layer(layer(1.0f, 2.0f));
                b->add_layer(layer(0.0f, 10.0f));
                LayerC* in_b = b->get_layer(0);
                DocObjectI* handed = from_snapshot ? a->get_layer(0)->clone() : a->get_layer(0);
                if (copy)
                    in_b->copy(handed);
                else
                    in_b->restore(handed);
                // Reads the layer's range and its effect together, so both must have come from a.
                EXPECT_EQ(layer_value(in_b), 1.5f);
                if (handed != a->get_layer(0))
                    handed->release();
                a->release();
                ASSERT_EQ(in_b->get_parent(), b);
                EXPECT_EQ(in_b->get_parent()->get_layer(0), in_b);
                // The effects brought in with the contents must name this layer as their parent,
                // not the one they were copied from.
                EXPECT_EQ(in_b->get_effect(0)->get_parent(), in_b);
                b->release();
            }
        }
    }
}

}  // namespace
