// A KRT scene of the multi-pass nodes: the lighthouse mirrored in the sea
// through a planar reflection, the boat casting its shadow on the pier
// through a planar shadow of the evening sun.
#include "content/krt_mirror_show.h"

#include "engine/core/tsg_directional_light.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"

namespace {

// A flat rectangle at height y facing up, lit through a material.
TsgTriMesh* surface(const char* name, float y, float x0, float x1, float z_near, float z_far, const TsgColorRGB& c)
{
    auto* vertices = new TsgSmartVector3fDataContainer(4);
    auto* normals = new TsgSmartVector3fDataContainer(4);
    const TsgVector3f corners[4] = {{x0, y, z_near}, {x1, y, z_near}, {x1, y, z_far}, {x0, y, z_far}};
    for (int i = 0; i < 4; ++i) {
        vertices->GetArray()[i] = corners[i];
        normals->GetArray()[i] = TsgVector3f(0, 1, 0);
    }
    auto* indices = new TsgSmartIntDataContainer(6);
    const std::int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        indices->GetArray()[i] = order[i];
    auto* mesh = new TsgTriMesh(4, vertices, normals, nullptr, nullptr, 2, indices, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
    mesh->SetName(name);
    mesh->AttachEffect(new TsgEffectModel);
    auto* state = new TsgMaterialState;
    state->SetEmissive({0, 0, 0});
    state->SetAmbient({c.r * 0.3f, c.g * 0.3f, c.b * 0.3f});
    state->SetDiffuse(c);
    state->SetSpecular({0, 0, 0});
    state->SetAlpha(1.0f);
    mesh->SetRenderState(state);
    return mesh;
}

TsgNode* mirror_sea()
{
    auto* root = new TsgNode;
    root->SetName("Mirror Sea");
    auto* sun = new TsgDirectionalLight;
    sun->SetName("Low Sun");
    sun->SetDirection({-0.5f, -0.6f, -0.6f});
    sun->SetDiffuse({1.0f, 0.72f, 0.45f});
    sun->SetAmbient({0.25f, 0.18f, 0.22f});
    sun->SetSpecular({0, 0, 0});
    sun->SetIntensity(1.0f);
    sun->SetOn(true);
    auto* lights = new TsgLightState;
    lights->AttachLight(sun);
    root->SetRenderState(lights);

    // The tower stands on the water line; the sea mirrors it at 45 %.
    auto* tower = new TsgNode;
    tower->SetName("Mirrored Lighthouse");
    tower->SetLocalTranslate({2.5f, 0, -6});
    tower->AttachChild(show::box("Tower", {0, 2, 0}, {0.6f, 2.0f, 0.6f}, {0.92f, 0.90f, 0.86f}));
    tower->AttachChild(show::box("Band", {0, 2.6f, 0}, {0.65f, 0.3f, 0.65f}, {0.80f, 0.15f, 0.12f}));
    tower->AttachChild(
        show::box("Lamp", {0, 4.3f, 0}, {0.45f, 0.3f, 0.45f}, {1.0f, 0.9f, 0.5f}, {0.9f, 0.8f, 0.3f}));
    TsgTriMesh* sea = surface("Calm Sea", 0.0f, -20, 20, 8, -30, {0.10f, 0.22f, 0.36f});
    auto* reflection = new TsgPlanarReflection(tower, sea, 0.45f);
    reflection->SetName("Sea Mirror");
    reflection->AttachChild(tower);
    reflection->AttachChild(sea);
    root->AttachChild(reflection);

    // The boat hangs over the pier's end; the sun lays its shadow there.
    auto* boat = new TsgNode;
    boat->SetName("Moored Boat");
    boat->SetLocalTranslate({-2.5f, 0.9f, -2});
    boat->AttachChild(show::box("Hull", {0, 0, 0}, {1.0f, 0.25f, 0.4f}, {0.55f, 0.25f, 0.15f}));
    boat->AttachChild(show::box("Sail", {0, 0.9f, 0}, {0.05f, 0.7f, 0.35f}, {0.95f, 0.92f, 0.85f}));
    TsgTriMesh* pier = surface("Pier Deck", 0.3f, -6, 1, 0, -4, {0.45f, 0.32f, 0.22f});
    auto* shadow = new TsgPlanarShadow(boat, pier, sun);
    shadow->SetName("Boat Shadow");
    shadow->AttachChild(boat);
    shadow->AttachChild(pier);
    root->AttachChild(shadow);

    root->AttachChild(show::camera("Mirror View", {0, 3, 8}, 0.0f, 0.2f, 55.0f));
    return root;
}

}  // namespace

void build_krt_mirror_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    FileHandleC* file = add_krt_scene(document, "mirror.krt", mirror_sea());
    const KrtShowPlaceS& m = KRT_MIRROR;
    LayerC* layer = add_layer(&main, m.layer, m.start, m.end);
    add_krt_player(layer, "Mirror", file, m.x, m.y, m.width, m.height, 0, m.end - m.start);
}
