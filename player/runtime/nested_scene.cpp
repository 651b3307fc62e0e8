/*
 * Draws a scene inside another one. A caller finds the scene with linked_scene, takes a
 * NestedSceneGuardC for it and, if that entered, calls draw_scene_layers, whose effects may start
 * the same path again for a deeper scene. The guards share one list, which has no lock.
 */
#include "player/runtime/nested_scene.h"

#include <algorithm>
#include <vector>

#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/runtime/scene_importer.h"
#include "player/sdk/active_range.h"
#include "player/sdk/effect.h"
#include "player/sdk/file_handle.h"

namespace {

// The scenes being drawn, outermost first. Drawing runs on the main thread
// only.
std::vector<const SceneC*>& drawing_scenes()
{
    static std::vector<const SceneC*> scenes;
    return scenes;
}

}  // namespace

SceneC* linked_scene(FileHandleC* file)
{
    ImportableI* importable = file ? file->get_importable() : nullptr;
    if (!importable || importable->get_class_id() != CLASS_ID_SCENE_IMPORTER)
        return nullptr;
    // Another module's class under the same ID is not ours to cast.
    auto* importer = dynamic_cast<SceneImporterC*>(importable);
    return importer ? importer->get_scene() : nullptr;
}

bool is_drawing_scene(const SceneC* scene)
{
    const std::vector<const SceneC*>& scenes = drawing_scenes();
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

// The list is searched before the scene is added, so a guard cannot mistake its own entry for
// another's.
NestedSceneGuardC::NestedSceneGuardC(const SceneC* scene) : m_pScene(scene), m_bEntered(!is_drawing_scene(scene))
{
    if (m_bEntered)
        drawing_scenes().push_back(scene);
}

// A guard that did not enter must leave the entry alone: it belongs to the outer guard that is
// still drawing the scene.
NestedSceneGuardC::~NestedSceneGuardC()
{
    if (!m_bEntered)
        return;
    std::vector<const SceneC*>& scenes = drawing_scenes();
    auto it = std::find(scenes.begin(), scenes.end(), m_pScene);
    if (it != scenes.end())
        scenes.erase(it);
}

void draw_scene_layers(SceneC* scene, int time, DeviceRegistryC* devices, TickClockC* time_context)
{
    if (!scene)
        return;
    for (int l = scene->get_layer_count() - 1; l >= 0; --l) {
        LayerC* layer = scene->get_layer(l);
        ActiveRangeC* range = layer ? layer->get_active_range() : nullptr;
        if (!range || !range->is_active(time))
            continue;
        // At time 500 a layer starting at 200 gives 300, and an effect starting at 100 within it
        // is drawn at 200.
        const int local = time - range->get_start();
        for (int e = layer->get_effect_count() - 1; e >= 0; --e) {
            EffectI* effect = layer->get_effect(e);
            ActiveRangeC* effect_range = effect ? effect->get_active_range() : nullptr;
            if (!effect_range || !effect_range->is_active(local))
                continue;
            effect->do_frame(local - effect_range->get_start(), devices, time_context);
        }
    }
}
