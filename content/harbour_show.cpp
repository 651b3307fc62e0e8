// A lighthouse with its lamp on a switch and a boat sailing along a Kiro
// track of the player's table, seen through cameras that cut on the beat.
#include "content/harbour_show.h"

#include "content/boat_rig.h"
#include "content/evening_sea.h"
#include "content/gulls.h"
#include "content/harbour_flag.h"
#include "content/harbour_house.h"
#include "content/harbour_sky.h"
#include "content/krt_show.h"
#include "content/lathe.h"
#include "content/lighthouse_lamp.h"
#include "content/lighthouse_rooms.h"
#include "content/lighthouse_tower.h"
#include "content/scene_helpers.h"
#include "content/show_motion.h"
#include "content/tool_camera.h"

#include <vector>

#include "engine/animation/tsg_quaternion_kiro_controller.h"
#include "engine/cameras_lights/tsg_ambient_light.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/math/tsg_math.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_node.h"

using TsgMath::HALF_PI;

namespace {

// The top of the quay the house stands on.
constexpr float QUAY_TOP = 0.25f;

}  // namespace

TsgNode* show::harbour()
{
    auto* root = named(new TsgNode, "Harbour");
    // The sunlight falls from the sun in the harbour's own sky.
    auto* sun = show::sunlight("Sunset", show::towards_the_harbour_sun() * -1.0f, {1.0f, 0.62f, 0.38f},
                               {0.18f, 0.12f, 0.22f});
    auto* lamp_light = switched_on(named(new TsgPointLight, "Lamp Light"), {1.0f, 0.9f, 0.5f}, {0, 0, 0}, 0.8f);
    // The dusk's fill from the whole sky.
    auto* fill = switched_on(named(new TsgAmbientLight, "Sky Fill"), {0, 0, 0}, {0.10f, 0.07f, 0.12f}, 1.0f);
    // The lighthouse's beam: a spot from the lamp aimed at a target node
    // sweeping across the water and back every eight beats. Its pool,
    // bright against the dusk, fades from the middle to almost nothing at
    // the cone's edge.
    auto* beam = switched_on(named(new TsgSpotLight, "Beam"), {1.0f, 0.95f, 0.7f}, {0, 0, 0}, 1.8f);
    beam->SetType(TsgLight::TARGET);
    beam->SetAngle(22.0f);
    beam->SetExponent(0.3f);
    // The sky overhead fills in what the sun leaves in shade: from above,
    // and far weaker than the sun, so that a face turned towards the sun
    // stays lighter than one turned away.
    auto* overhead = show::sunlight("Sky Overhead", {-0.1f, -0.95f, -0.3f}, {0.40f, 0.30f, 0.48f}, {0, 0, 0});
    root->SetRenderState(show::lights({sun, lamp_light, fill, beam, overhead}));
    // The dusk's violet sky over the south-east, across from the sun: what
    // the swell's slopes mirror, and what a wire thinner than its shadow
    // takes from all round. It lights those alone.
    auto* dusk = show::sunlight("Dusk Sky", {-0.3f, -0.55f, -0.8f}, {0.80f, 0.60f, 0.90f}, {0, 0, 0});
    // Depth as every scene draws it, and dithering for the dusk's gradients.
    root->SetRenderState(show::depth_tested());
    auto* dither = new TsgDitherState;
    dither->SetEnabled(true);
    root->SetRenderState(dither);
    // The sky first: the sun and its glow lie behind everything else.
    root->AttachChild(show::harbour_sky());

    // The water mirrors the evening sky on the slopes of its swell, which
    // rolls in towards the shore; its cells are 0.7 units, a fraction of
    // the beam's pool and of the swell, where the beam sweeps. It runs on
    // past the haze round the harbour, so every shot sees it end at its
    // horizon.
    TsgTriMesh* sea = nullptr;
    // The sky's light it holds comes from the sky overhead and the dusk
    // across from the sun, the only light it glows by being a touch of
    // green. The tide carries the swell in at half a unit a second, a
    // swell's length in under six seconds; the square's fine cells stay
    // where the beam sweeps all the while.
    TsgNode* tide = show::evening_sea("Sea", {{0, -0.1f, -4}, 14.0f, 40, 300.0f, 6, {0.8f, 0.8f, 0.9f},
                                              {0.0f, 0.03f, 0.0f}, {0, 0, -4}, {0, 0, 4}, 16.0f}, &sea);
    sea->SetRenderState(show::lights({dusk}));
    // The sea's surface lies back in depth, so what floats on it never fights it.
    auto* settle = new TsgPolygonOffsetState;
    settle->SetFillEnabled(true);
    settle->SetScale(1.0f);
    settle->SetBias(2.0f);
    sea->SetRenderState(settle);
    // Far out the water fades into the haze on the horizon, whole long
    // before the haze's ring stands on the water: no line where they meet.
    // The fog thickens with the square of the distance, so the near water
    // keeps its light and the far water, crowded into the rows under the
    // horizon, turns to the haze over many of them.
    auto* haze = new TsgFogState;
    haze->SetEnabled(true);
    haze->SetDensityFunction(TsgFogState::EXPSQR);
    // Per pixel: the far rings' few vertices lie past the haze's end.
    haze->SetApplyFunction(TsgFogState::PIXEL);
    haze->SetDensity(1.0f / 70.0f);
    haze->SetColor(show::HARBOUR_HAZE);
    sea->SetRenderState(haze);
    root->AttachChild(tide);
    // The pier, lit smoothly across fine cells: the lamp's and the beam's
    // light change over its deck, and one colour a triangle would show
    // the deck's diagonal.
    TsgTriMesh* pier = box("Pier", {-3.5f, 0.22f, 1}, {2.5f, 0.08f, 0.6f}, {0.45f, 0.32f, 0.22f}, {0, 0, 0}, 12);
    auto* smooth = new TsgShadeState;
    smooth->SetMode(TsgShadeState::SMOOTH);
    pier->SetRenderState(smooth);
    root->AttachChild(pier);
    // Its deck stands on two rows of posts, from under the water (its top
    // at -0.1) up to the deck's underside.
    auto* posts = named(new TsgNode, "Pier Posts");
    for (int i = 0; i < 5; ++i) {
        const float x = -5.8f + 1.15f * static_cast<float>(i);
        for (const float z : {0.48f, 1.52f})
            posts->AttachChild(show::lathe("Pier Post", {x, -0.5f, z}, {{0.07f, 0.0f}, {0.07f, 0.64f}}, 8,
                                           {0.33f, 0.23f, 0.16f}));
    }
    root->AttachChild(posts);
    root->AttachChild(show::moored_dinghy({-3.2f, 0.05f, 2.6f}));
    // The keeper's house stands on the stone quay behind the lighthouse,
    // whole in the wide shot right of the tower, clear of the boat sailing
    // on the left.
    root->AttachChild(box("Quay", {5.5f, QUAY_TOP - 0.45f, -6.1f}, {3.5f, 0.45f, 2.4f}, {0.52f, 0.47f, 0.42f}, {0, 0, 0}, 8));
    root->AttachChild(show::harbour_house({6.5f, QUAY_TOP, -6.5f}));
    root->AttachChild(show::harbour_flag({-2.1f, 0.3f, 1.0f}));
    auto* sweep = named(new TsgLightTargetNode(beam), "Beam Target");
    sweep->SetLocalTranslate({-8, -0.1f, -6});
    follow_track(sweep, "Sweep",
                 {{0.0f, {-8, -0.1f, -6}}, {2.0f, {0, -0.1f, 2}}, {4.0f, {8, -0.1f, -6}}, {6.0f, {0, -0.1f, -14}},
                  {8.0f, {-8, -0.1f, -6}}, {10.0f, {0, -0.1f, 2}}, {12.0f, {8, -0.1f, -6}}, {14.0f, {0, -0.1f, -14}},
                  {16.0f, {-8, -0.1f, -6}}});
    root->AttachChild(sweep);
    auto* tower = named(new TsgNode, "Lighthouse");
    tower->SetLocalTranslate({3, 0, -3});
    // Its walls are what its rooms show from outside.
    auto* walls = named(new TsgNode, "Tower Walls");
    walls->AttachChild(show::lighthouse_tower("Stone", {-0.2f, 4.2f, 0.75f, 0.58f, 2.05f, 2.75f}));
    tower->AttachChild(show::lighthouse_rooms(walls));
    // It brightens and dims for the harbour's whole shot.
    const float shot = static_cast<float>(KRT_HARBOUR.end - KRT_HARBOUR.start) / TICKS_PER_SECOND;
    tower->AttachChild(show::lighthouse_lamp(4.6f, lamp_light, shot));
    auto* beam_node = named(new TsgLightNode(beam), "Beam");
    beam_node->SetLocalTranslate({0, 4.6f, 0});
    tower->AttachChild(beam_node);
    root->AttachChild(tower);

    // The boat's canvas glows with the sun behind it; its rigging, thinner
    // than its shadow, takes the dusk's sky from all round.
    TsgNode* boat = show::sailing_boat("Boat", show::towards_the_harbour_sun(), show::lights({dusk}));
    // Across the wide shots' frame and back, inside it all the way, the
    // water (at -0.1) about halfway up its hull.
    constexpr float AFLOAT = -0.14f;
    boat->SetLocalTranslate({-5, AFLOAT, -1});
    follow_track(boat, "Sailing",
                 {{0.0f, {-5, AFLOAT, -1}}, {11.0f, {5.5f, AFLOAT, -2}}, {22.0f, {-5, AFLOAT, -3}}});
    // It rolls on the swell, a beat to each side.
    std::vector<show::KiroKeyS> roll;
    for (int beat = 0; beat <= 44; ++beat) {
        TsgQuaternionf q;
        q.FromAxisAngle(beat % 2 == 0 ? 0.08f : -0.08f, {1, 0, 0});
        roll.push_back({0.5f * static_cast<float>(beat), {q.w, q.x, q.y, q.z}});
    }
    show::kiro_track<TsgQuaternionKiroController>(boat, "Rolling", show::LOCAL_ROTATE_ID,
                                                   TsgKiroValueShape::Quaternion, roll);
    root->AttachChild(boat);
    root->AttachChild(show::gulls());

    root->AttachChild(camera("Wide", {0, 3.2f, 13.5f}, 0.0f, 0.06f, 55.0f));
    // Off the pier's west end, turned to the lighthouse: the dinghy moored
    // close by stays out of the shot.
    root->AttachChild(camera("Pier", {-6.5f, 1.4f, 3}, -0.75f, 0.0f, 60.0f));
    // The tower camera aims at a target node up the tower; the target
    // comes first so that the camera reads this frame's target.
    auto* lens = named(new ToolCamera, "Tower");
    lens->SetType(TsgCamera::TARGET);
    lens->SetInheritTargetUp(true);
    lens->SetFieldOfView(45.0f);
    lens->SetFrustum(0.5f, 200.0f, -0.5f, 0.5f, 0.5f, -0.5f);
    lens->SetClipRange(0.5f, 200.0f);
    auto* target = named(new TsgCameraTargetNode(lens), "Tower Target");
    target->SetLocalTranslate({3.3f, 2.2f, -3});
    TsgQuaternionf upright;
    upright.FromAxisAngle(-HALF_PI, {1, 0, 0});
    target->SetLocalRotate(upright);
    root->AttachChild(target);
    // Up off the water to the south-east, the boat passing below the tower
    // and the sun low beside it.
    auto* tower_camera = named(new TsgCameraNode(lens), "Tower");
    tower_camera->SetLocalTranslate({10, 4.0f, 9});
    root->AttachChild(tower_camera);
    // The second wide shot, from the west across the pier, the tower lit
    // by the low sun behind the camera's left shoulder.
    root->AttachChild(camera("West Quay", {-9, 3, 8}, -0.686f, 0.105f, 50.0f));
    return root;
}
