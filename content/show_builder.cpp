/*
 * Turns the show's description into player objects: scenes, layers, effects and their keys. A
 * nested scene starts in add_scene_file, which wraps it in an importer and enters that in the
 * document's file list. The returned handle then serves twice: scene_of opens it so layers can be
 * added, and add_scene_effect shows it inside another scene.
 */
#include "content/show_builder.h"

#include "player/runtime/scene_effect.h"
#include "player/runtime/scene_importer.h"
#include "player/document/layer.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/vector2_parameter.h"

namespace show {

void set_range(ActiveRangeC* range, int start, int end)
{
    range->set_start(start);
    // Keys toggle the range, on at the first and off at the next. Two more cut a gap: 0, 30, 40,
    // 100 is on up to 30 and again from 40.
    range->add_key(start);
    range->add_key(end);
}

void set_scene(SceneC& scene, const char* name, int width, int height, int length, const ColorC& clear)
{
    scene.set_name(name);
    scene.set_settings(width, height, length, SHOW_TEMPO, SHOW_BEATS, SHOW_ACCURACY);
    scene.set_clear_color(clear);
}

FileHandleC* add_scene_file(ShowDocumentC& document, const char* name, int width, int height, int length,
                            const ColorC& clear)
{
    auto* file = new SceneImporterC();
    set_scene(*file->get_scene(), name, width, height, length, clear);
    return document.files.add_importable(file, 0);
}

SceneC* scene_of(FileHandleC* file)
{
    // A null handle, or one holding another kind of file such as a picture, gives null instead of
    // a scene.
    auto* nested = file ? dynamic_cast<SceneImporterC*>(file->get_importable()) : nullptr;
    return nested ? nested->get_scene() : nullptr;
}

LayerC* add_layer(SceneC* scene, const char* name, int start, int end)
{
    LayerC* layer = LayerC::create_layer(scene);
    layer->set_name(name);
    layer->set_flags(SHOW_LAYER_FLAGS);
    set_range(layer->get_active_range(), start, end);
    scene->add_layer(layer);
    return layer;
}

SceneEffectC* add_scene_effect(LayerC* layer, const char* name, FileHandleC* file, float x, float y, int start,
                                   int end)
{
    auto* effect = new SceneEffectC();
    effect->set_name(name);
    // These ticks count from the layer's start: 2048 in a layer starting at 8192 shows at 10240.
    set_range(effect->get_active_range(), start, end);
    const Vec2fC position(x, y);
    effect->position()->set_value(0, &position);
    effect->scene()->set_value(0, file);
    layer->insert_effect(effect);
    return effect;
}

void animate(Vector2ParameterC* param, std::initializer_list<Vec2KeyS> keys, AfterKeys after)
{
    param->add_flags(ParameterI::FLAG_ANIMATED);
    for (const Vec2KeyS& key : keys) {
        const Vec2fC value(key.x, key.y);
        param->set_value(key.time, &value);
    }
    // The period runs from first key to last: keys at 0, 1024 and 2048 repeat once a beat. Equal
    // first and last values avoid a jump.
    if (after == AfterKeys::REPEAT) {
        AnimControllerC* track = param->get_controller();
        track->set_end_ort(AnimControllerC::MODE_REPEAT);
        track->prepare();
    }
}

void animate_position(SceneEffectC* effect, std::initializer_list<Vec2KeyS> keys, AfterKeys after)
{
    animate(effect->position(), keys, after);
}

void animate_scale(SceneEffectC* effect, std::initializer_list<Vec2KeyS> keys, AfterKeys after)
{
    animate(effect->scale(), keys, after);
}

}  // namespace show
