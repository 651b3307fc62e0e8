// Random sequences of edits, snapshots, copies, restores, undo and redo over
// the document's kinds that restore: layers, scenes and file lists.
#include <gtest/gtest.h>

#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/active_range.h"
#include "player/sdk/file_handle.h"
#include "tests/player/document/document_fakes.h"
#include "tests/player/sdk/ownership_driver.h"

namespace {

using ownership_driver::any_time;
using ownership_driver::Edit;
using ownership_driver::Kind;
using ownership_driver::Rng;

// Gives the effect one key at a random time and hands the first parameter of its first gizmo to
// the driver's set_param, so two effects from the same rng seldom hold the same values.
FakeEffectC* effect(Rng& rng)
{
    auto* made = new FakeEffectC();
    made->get_active_range()->add_key(any_time(rng));
    ownership_driver::set_param(made->get_gizmo(0)->get_param(0), nullptr, rng);
    return made;
}

// The caller owns the layer returned, with its effects already inserted.
LayerC* layer(Rng& rng)
{
    auto* made = new LayerC();
    made->get_active_range()->add_key(any_time(rng));
    // The remainder is 0 or 1, so a new layer starts with one or two effects and the first
    // in-place change finds both a range and an effect to pick from.
    for (int e = 1 + int(rng() % 2); e > 0; --e)
        made->insert_effect(effect(rng));
    return made;
}

// A layer's range, or one of its effects, changed in place under the
// layer's recorder.
void change_layer(LayerC* layer, Rng& rng)
{
    // A layer without effects must take this branch, since the pick below would divide by a count
    // of zero. With effects, about one change in three goes to the range.
    if (layer->get_effect_count() == 0 || rng() % 3 == 0) {
        ActiveRangeC* range = layer->get_active_range();
        // The range works under the layer's recorder for this one change, and set_undo then puts
        // back what begin_edit returned. Leaving it out would keep the range tied to the layer's
        // recorder after the edit.
        UndoRecorderI* previous = range->begin_edit(layer->get_undo());
        range->add_key(any_time(rng));
        range->set_undo(previous);
        return;
    }
    // The count is at least 1 here, so the remainder is a valid index: with two effects it is 0 or
    // 1.
    EffectI* changed = layer->get_effect(int(rng() % unsigned(layer->get_effect_count())));
    UndoRecorderI* previous = changed->begin_edit(layer->get_undo());
    ownership_driver::set_effect_part()(changed, rng);
    changed->set_undo(previous);
}

// What a list holds: each file's fields and its importable's name.
std::string files_of(DocObjectI* object)
{
    // The text follows list order, so a changed order shows as well as a changed field. A file of
    // id 42 named a, with flags 0 and no importable, gives "42 a 0 -;".
    const auto* list = static_cast<FileListC*>(object);
    std::string out;
    for (int i = 0; i < list->get_file_count(); ++i) {
        const FileHandleC* file = list->get_file(i);
        const ImportableI* importable = file->get_importable();
        out += std::to_string(file->get_file_id()) + " " + file->get_name() + " " + std::to_string(file->get_flags()) +
               " " + (importable ? const_cast<ImportableI*>(importable)->get_file_name() : "-") + ";";
    }
    return out;
}

// An entry holds a name, a maker, the edits made on the object itself, the changes made in place
// to its parts, and a function that puts its contents into text. Layers and scenes leave the last
// one empty.
std::vector<Kind> kinds()
{
    return {
        {"layer", [](Rng& rng) -> DocObjectI* { return layer(rng); },
         {[](DocObjectI* o, Rng& rng) { static_cast<LayerC*>(o)->insert_effect(effect(rng)); },
          [](DocObjectI* o, Rng& rng) { static_cast<LayerC*>(o)->set_name(std::to_string(rng() % 50).c_str()); }},
         {[](DocObjectI* o, Rng& rng) { change_layer(static_cast<LayerC*>(o), rng); }},
         {}},
        {"scene",
         [](Rng& rng) -> DocObjectI* {
             auto* scene = new SceneC();
             // One or two layers of one or two effects, so a new scene holds between one and four
             // effects.
             for (int l = 1 + int(rng() % 2); l > 0; --l)
                 scene->add_layer(layer(rng));
             return scene;
         },
         {[](DocObjectI* o, Rng& rng) { static_cast<SceneC*>(o)->add_layer(layer(rng)); },
          [](DocObjectI* o, Rng& rng) { static_cast<SceneC*>(o)->set_name(std::to_string(rng() % 50).c_str()); }},
         {[](DocObjectI* o, Rng& rng) {
             auto* scene = static_cast<SceneC*>(o);
             // Without this return, the remainder below would divide by zero on a scene that holds
             // no layer.
             if (scene->get_layer_count() == 0)
                 return;
             LayerC* changed = scene->get_layer(int(rng() % unsigned(scene->get_layer_count())));
             // The recorder goes down two steps: the layer takes the scene's, and change_layer
             // reads it back from the layer to lend it to the range or effect. So begin_edit has
             // to come before change_layer.
             UndoRecorderI* previous = changed->begin_edit(scene->get_undo());
             change_layer(changed, rng);
             changed->set_undo(previous);
         }},
         {}},
        // Files added and removed; in place, a handle renamed or its
        // importable replaced (which only a recorder lets happen).
        {"file list",
         [](Rng& rng) -> DocObjectI* {
             auto* list = new FileListC();
             // One to three files, with names p0 to p8 and ids 0 to 99; both may repeat within a
             // list. The letter tells where an image came from: p here, q from the adding edit, r
             // from a replacement.
             for (int f = 1 + int(rng() % 3); f > 0; --f)
                 list->add_importable(new FakeImageC(("p" + std::to_string(rng() % 9)).c_str()), 0)
                     ->set_file_id(int(rng() % 100));
             return list;
         },
         {[](DocObjectI* o, Rng& rng) {
              static_cast<FileListC*>(o)
                  ->add_importable(new FakeImageC(("q" + std::to_string(rng() % 9)).c_str()), 0)
                  ->set_file_id(int(rng() % 100));
          },
          [](DocObjectI* o, Rng& rng) { static_cast<FileListC*>(o)->add_folder(std::to_string(rng() % 9).c_str(), 0); },
          [](DocObjectI* o, Rng& rng) {
              auto* list = static_cast<FileListC*>(o);
              // Earlier removals may have emptied the list, and then there is no index to draw.
              if (list->get_file_count() > 0)
                  list->remove_file_at(int(rng() % unsigned(list->get_file_count())));
          }},
         {[](DocObjectI* o, Rng& rng) {
              auto* list = static_cast<FileListC*>(o);
              if (list->get_file_count() == 0)
                  return;
              FileHandleC* file = list->get_file(int(rng() % unsigned(list->get_file_count())));
              // The handle borrows the list's recorder for the rename, as a layer's range does in
              // change_layer.
              UndoRecorderI* previous = file->begin_edit(list->get_undo());
              file->set_name(std::to_string(rng() % 9).c_str());
              file->set_undo(previous);
          },
          [](DocObjectI* o, Rng& rng) {
              auto* list = static_cast<FileListC*>(o);
              if (list->get_file_count() > 0)
                  list->replace_importable_data(int(rng() % unsigned(list->get_file_count())),
                                                ("r" + std::to_string(rng() % 9)).c_str(), nullptr);
          }},
         files_of},
    };
}

TEST(DocumentOwnershipDriver, RandomSequencesFreeEachPartOnceAndReadWhatTheyMust)
{
    // The fakes log their ends: the log has its room before the sequences
    // count what they allocate, so that growing it leaves nothing behind.
    fake_log().reserve(1);
    // EXPECT lets the remaining kinds run after one has failed. A text other than the empty one is
    // printed by gtest under the kind's name.
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(ownership_driver::run(kind, 1, 300, 40), "");
    }
}

}  // namespace
