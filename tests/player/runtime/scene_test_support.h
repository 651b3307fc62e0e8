#pragma once
// Nested scenes put together in code for the Scene classes' tests.
#include <memory>

#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_importer.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/vector2_parameter.h"

// Sets a scene's size and clear colour; tempo 120, beats 8, accuracy 4.
inline void set_scene(SceneC* scene, int width, int height, const ColorC& clear, int length = 0x5000)
{
    scene->set_settings(width, height, length, 120, 8, 4);
    scene->set_clear_color(clear);
}

// A layer always on (from `start`), appended to the scene.
inline LayerC* add_layer(SceneC* scene, int start = 0)
{
    LayerC* layer = LayerC::create_layer(scene);
    layer->get_active_range()->set_start(start);
    layer->get_active_range()->add_key(start);
    layer->get_active_range()->add_key(start + (1 << 29));
    scene->add_layer(layer);
    return layer;
}

// An always-on effect put in front of the layer's others.
template <typename EffectT>
EffectT* add_effect(LayerC* layer, EffectT* effect, int start = 0)
{
    effect->get_active_range()->set_start(start);
    effect->get_active_range()->add_key(start);
    effect->get_active_range()->add_key(start + (1 << 29));
    layer->insert_effect(effect);
    return effect;
}

// A Scene effect at `position` with `scale`, showing `file`.
inline SceneEffectC* add_scene_effect(LayerC* layer, FileHandleC* file, Vec2fC position, Vec2fC scale = {1, 1})
{
    auto* effect = add_effect(layer, new SceneEffectC());
    effect->position()->set_value(0, &position);
    effect->scale()->set_value(0, &scale);
    effect->scene()->set_value(0, file);
    return effect;
}

// A file of the Scene importer in `files`, holding a scene of that size.
inline FileHandleC* add_scene_file(FileListC& files, int width, int height, const ColorC& clear)
{
    auto* importer = new SceneImporterC();
    set_scene(importer->get_scene(), width, height, clear);
    FileHandleC* file = files.add_importable(importer, 0);
    file->set_save_index(files.get_file_count() - 1);
    return file;
}

inline SceneC* scene_of(FileHandleC* file)
{
    return static_cast<SceneImporterC*>(file->get_importable())->get_scene();
}
