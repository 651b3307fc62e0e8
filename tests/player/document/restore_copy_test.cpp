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

namespace {

// On from 100 a to 100 b: the middle of that span in hundreds of ticks.
void span(ActiveRangeC* range, float a, float b)
{
    range->add_key(static_cast<int>(100.0f * a));
    range->add_key(static_cast<int>(100.0f * b));
}

float middle(const ActiveRangeC* range)
{
    return static_cast<float>(range->get_key_time(0) + range->get_key_time(1)) / 200.0f;
}

// A layer whose range and whose one effect's range both span (a, b).
LayerC* layer(float a, float b)
{
    auto* made = new LayerC();
    span(made->get_active_range(), a, b);
    auto* effect = new FakeEffectC();
    span(effect->get_active_range(), a, b);
    made->insert_effect(effect);
    return made;
}

float layer_value(const LayerC* layer)
{
    return (middle(layer->get_active_range()) + middle(layer->get_effect(0)->get_active_range())) / 2.0f;
}

TEST(DocumentRestoreCopy, EachObjectOwnsWhatItHoldsWhateverItIsHanded)
{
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

}  // namespace
