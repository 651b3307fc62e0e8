#pragma once
// One red cube of side 1 at the origin, sliding from x = -2 (0 s) to +2
// (4 s) along a Kiro track; camera 0 at (0, 0, 6), camera 1 at (2, 0, 6),
// both looking down -z with a field of view of 60 degrees.
#include "content/scene_helpers.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/render/tsg_light_state.h"
#include "engine/scene/tsg_node.h"

// A root under a light that adds nothing: lit, each box shows only its
// material's glow, the same on every renderer.
inline TsgNode* glow_lit_root(const char* name)
{
    auto* root = new TsgNode;
    root->SetName(name);
    auto* light = new TsgDirectionalLight;
    light->SetDirection({0, 0, -1});
    light->SetDiffuse({0, 0, 0});
    light->SetAmbient({0, 0, 0});
    light->SetSpecular({0, 0, 0});
    light->SetOn(true);
    auto* lights = new TsgLightState;
    lights->AttachLight(light);
    root->SetRenderState(lights);
    return root;
}

inline TsgNode* krt_cube_scene()
{
    TsgNode* root = glow_lit_root("Cube Scene");
    auto* slider = new TsgNode;
    slider->SetName("Slider");
    slider->AttachChild(show::box("Cube", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {1, 0, 0}));
    show::follow_track(slider, "Slide", {{0.0f, {-2, 0, 0}}, {4.0f, {2, 0, 0}}});
    root->AttachChild(slider);
    root->AttachChild(show::camera("Straight", {0, 0, 6}, 0, 0, 60));
    root->AttachChild(show::camera("Aside", {2, 0, 6}, 0, 0, 60));
    return root;
}
