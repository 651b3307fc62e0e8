// Buoys under the moon, seen through cameras that cut on the beat.
#include "content/buoys_show.h"

#include "content/kiro_kinds.h"
#include "content/lathe.h"
#include "content/night_lights.h"
#include "content/scene_helpers.h"
#include "content/show_pictures.h"
#include "content/water_programs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_math.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"

using TsgMath::HALF_PI;
using TsgMath::PI;

namespace {

// A channel buoy at its node's origin: a float of the colour, a can for
// the port hand or a cone for the starboard, on a dark skirt at the water
// line, a staff with a topmark of its shape and the lamp on top.
void add_buoy(TsgNode* buoy, const TsgColorRGB& colour, bool can, TsgMaterialState* flash)
{
    const std::vector<show::RingS> skirt = {{0.5f, -0.3f}, {0.56f, 0.0f}, {0.56f, 0.12f}, {0.46f, 0.2f}};
    buoy->AttachChild(show::lathe("Skirt", {0, 0, 0}, skirt, 20, {0.12f, 0.12f, 0.14f}));
    const std::vector<show::RingS> body =
        can ? std::vector<show::RingS>{{0.46f, 0.18f}, {0.42f, 0.3f}, {0.4f, 0.95f}, {0.36f, 1.0f}, {0.0f, 1.02f}}
            : std::vector<show::RingS>{{0.46f, 0.18f}, {0.44f, 0.3f}, {0.3f, 0.8f}, {0.08f, 1.15f}, {0.0f, 1.18f}};
    buoy->AttachChild(show::lathe("Float", {0, 0, 0}, body, 20, colour));
    const std::vector<show::RingS> staff = {{0.035f, 0.9f}, {0.035f, 1.55f}, {0.0f, 1.56f}};
    buoy->AttachChild(show::lathe("Staff", {0, 0, 0}, staff, 8, {0.15f, 0.15f, 0.16f}));
    const std::vector<show::RingS> mark =
        can ? std::vector<show::RingS>{{0.0f, 1.3f}, {0.13f, 1.31f}, {0.13f, 1.5f}, {0.0f, 1.51f}}
            : std::vector<show::RingS>{{0.0f, 1.3f}, {0.15f, 1.31f}, {0.0f, 1.52f}};
    buoy->AttachChild(show::lathe("Topmark", {0, 0, 0}, mark, 12, colour));
    std::vector<show::RingS> ball;
    for (int k = 0; k <= 6; ++k) {
        const float a = PI * static_cast<float>(k) / 6.0f;
        ball.push_back({0.09f * std::sin(a), 1.65f - 0.09f * std::cos(a)});
    }
    TsgTriMesh* lamp = show::lathe("Light", {0, 0, 0}, ball, 10, {1, 1, 0.8f});
    lamp->SetRenderState(flash);
    buoy->AttachChild(lamp);
}

}  // namespace

TsgNode* show::buoys()
{
    auto* root = named(new TsgNode, "Buoys");
    // The moonlight falls from the moon's side, high on the port hand and a
    // little beyond the buoys: their port sides lit, as the moon shows.
    auto* moon = show::sunlight("Moon", {0.7f, -0.65f, 0.2f}, {0.55f, 0.60f, 0.85f}, {0.10f, 0.10f, 0.18f});
    root->SetRenderState(show::lights({moon}));
    root->SetRenderState(show::depth_tested());
    // The water runs out to the horizon every way the cameras look, seen
    // from three units up its edge under a pixel below it.
    constexpr float REACH = 1500.0f;
    TsgTriMesh* water = box("Water", {0, -0.6f, -6}, {REACH, 0.5f, REACH}, {0.06f, 0.14f, 0.26f});
    // Far off it fades into the night sky over its horizon.
    show::water_programs(water, "Water Colour", 0.45f, 0.2f, 14.0f, NIGHT_BLUE, 100.0f);
    // Its swell's bands lie in the water's own frame: the tide carries
    // them in towards the front camera, a band every two and a half
    // seconds.
    auto* tide = named(new TsgNode, "Tide");
    follow_track(tide, "Rolling In", {{0.0f, {0, 0, 0}}, {14.0f, {0, 0, 7}}});
    tide->AttachChild(water);
    root->AttachChild(tide);
    // The sky's own stars on a dome round the channel, above its horizon
    // every way the cameras look, and the moon standing over the port hand.
    std::vector<TsgVector3f> stars;
    for (std::uint32_t i = 0; i < 220; ++i) {
        const float bearing = -1.35f + 2.7f * show::scatter(i, 11);
        const float height = 0.06f + 0.55f * std::sqrt(show::scatter(i, 12));
        const float r = 160.0f;
        stars.push_back({r * std::cos(height) * std::sin(bearing), r * std::sin(height),
                         -6.0f - r * std::cos(height) * std::cos(bearing)});
    }
    root->AttachChild(show::night_stars("Stars", stars, 3.0f));
    root->AttachChild(show::moon_card(MOON_CARD, 6.0f, {{0.0f, {-40, 24, -120}}, {11.0f, {-36, 29, -120}}}));
    // The buoys' lamps flash together on the beat, one colour track for all.
    TsgMaterialState* flash = named(material({1, 1, 0.8f}, {0.9f, 0.9f, 0.6f}), "Lamp Glow");
    std::vector<std::pair<float, TsgColorRGB>> flashes;
    for (int beat = 0; beat <= 28; ++beat) {
        flashes.push_back({0.5f * static_cast<float>(beat), {0.9f, 0.9f, 0.6f}});
        flashes.push_back({0.5f * static_cast<float>(beat) + 0.25f, {0.05f, 0.05f, 0.03f}});
    }
    show::colour_track(flash, "Flashing", show::MATERIAL_EMISSIVE_ID, flashes);
    // Red cans on the port hand, green cones on the starboard, staggered
    // along the channel.
    const struct {
        float x, z;
        bool port;
    } marks[] = {{-3.2f, -2.0f, true}, {2.8f, -5.0f, false}, {-3.8f, -9.0f, true}, {3.4f, -12.0f, false},
                 {-4.4f, -16.0f, true}};
    for (int i = 0; i < 5; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "Buoy %d", i + 1);
        auto* buoy = named(new TsgNode, name);
        const float x = marks[i].x;
        const float z = marks[i].z;
        buoy->SetLocalTranslate({x, 0, z});
        const TsgColorRGB colour = marks[i].port ? TsgColorRGB{0.85f, 0.15f, 0.12f} : TsgColorRGB{0.15f, 0.75f, 0.25f};
        add_buoy(buoy, colour, marks[i].port, flash);
        // The middle buoy leans to the swell, about two axes at once.
        if (i == 2)
            show::euler_track(buoy, "Leaning", {{0.0f, 0.15f}, {1.0f, -0.15f}, {2.0f, 0.15f}},
                              {{0.0f, 0.0f}, {2.0f, 0.0f}}, {{0.0f, -0.1f}, {1.0f, 0.1f}, {2.0f, -0.1f}});
        // Each rides the swell a little out of step with the one before.
        const float phase = 0.25f * static_cast<float>(i);
        follow_track(buoy, "Swell",
                     {{0.0f, {x, 0.2f * std::sin(phase * PI) - 0.1f, z}},
                      {1.0f, {x, -0.2f * std::sin(phase * PI) - 0.1f, z}},
                      {2.0f, {x, 0.2f * std::sin(phase * PI) - 0.1f, z}}});
        root->AttachChild(buoy);
    }
    // A lost fender drifting across the channel, bobbing as it goes, far
    // enough down it to stay in the side camera's frame: a round float
    // lying on its side with a rope eye at each end, riding low enough that
    // the water always cuts it, in a ring of foam that drifts with it.
    const show::FloatKeys drift = {{0.0f, -3.0f}, {14.0f, 6.0f}};
    auto* fender = named(new TsgNode, "Fender");
    auto* lying = named(new TsgNode, "Fender Lying");
    TsgQuaternionf on_its_side;
    on_its_side.FromAxisAngle(HALF_PI, {0, 0, 1});
    lying->SetLocalRotate(on_its_side);
    constexpr float FENDER_RADIUS = 0.17f, FENDER_HALF = 0.35f;
    std::vector<show::RingS> body;
    for (int k = 0; k <= 12; ++k) {
        // Half round at each end, straight between.
        const float a = PI * static_cast<float>(k) / 12.0f;
        const float end = FENDER_HALF - FENDER_RADIUS;
        const float y = k <= 6 ? -end - FENDER_RADIUS * std::cos(a) : end - FENDER_RADIUS * std::cos(a);
        body.push_back({FENDER_RADIUS * std::sin(a), y});
        if (k == 6)
            body.push_back({FENDER_RADIUS, end});
    }
    lying->AttachChild(show::lathe("Fender Float", {0, 0, 0}, body, 16, {0.95f, 0.55f, 0.1f}));
    for (const float side : {-1.0f, 1.0f}) {
        const float from = side * (FENDER_HALF - 0.02f), to = side * (FENDER_HALF + 0.06f);
        lying->AttachChild(show::lathe("Fender Eye", {0, 0, 0},
                                       {{0.0f, std::min(from, to)},
                                        {0.035f, std::min(from, to) + 0.005f},
                                        {0.035f, std::max(from, to) - 0.005f},
                                        {0.0f, std::max(from, to)}},
                                       8, {0.2f, 0.18f, 0.15f}));
    }
    fender->AttachChild(lying);
    // Its middle between a little under the water's top (-0.1) and a
    // little over it.
    show::axis_track(fender, "Drifting", drift,
                     {{0.0f, -0.13f}, {0.5f, -0.05f}, {1.0f, -0.13f}, {1.5f, -0.05f}, {2.0f, -0.13f}},
                     {{0.0f, -3.5f}, {14.0f, -3.5f}});
    root->AttachChild(fender);
    std::vector<show::RingS> disc = {{0.26f, 0.0f}, {0.0f, 0.0001f}};
    TsgTriMesh* foam = show::lathe("Fender Foam", {0, 0, 0}, disc, 20, {0.6f, 0.68f, 0.75f});
    // Drawn out along the float.
    for (TsgVector3f& v : foam->GetVertexContainer()->GetArray())
        v.x *= 1.75f;
    auto* foam_ring = named(new TsgNode, "Fender Waterline");
    foam_ring->AttachChild(foam);
    show::axis_track(foam_ring, "Foam Drifting", drift, {{0.0f, -0.095f}, {14.0f, -0.095f}},
                     {{0.0f, -3.5f}, {14.0f, -3.5f}});
    root->AttachChild(foam_ring);
    for (TsgCameraNode* eye : {camera("Front", {0, 2.5f, 8}, 0.0f, 0.12f, 60.0f),
                               camera("Side", {-10, 2.2f, 3}, -0.62f, 0.1f, 60.0f),
                               show::plain_camera("High", {6, 7.5f, 5}, 0.44f, 0.45f, 60.0f)}) {
        eye->GetCamera()->SetFrustum(0.5f, 2.0f * REACH, -0.5f, 0.5f, 0.5f, -0.5f);
        eye->GetCamera()->SetClipRange(0.5f, 2.0f * REACH);
        root->AttachChild(eye);
    }
    return root;
}
