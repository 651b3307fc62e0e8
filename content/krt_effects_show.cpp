#include "content/krt_effects_show.h"

#include "content/show_motion.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/core/tsg_directional_light.h"
#include "engine/core/tsg_math.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/effects/tsg_effect_spikes.h"
#include "engine/effects/tsg_effect_stream.h"
#include "engine/effects/tsg_effect_tcb_curve_field.h"
#include "engine/effects/tsg_effect_tcb_curve_morph.h"
#include "engine/effects/tsg_effect_tex_displacement.h"
#include "engine/effects/tsg_effect_tex_transformer.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/document/layer.h"
#include "plugins/krt/krt_player_effect.h"

using show::named;

namespace {

// The texture transformer's parameter IDs: translation along s, rotation
// about the axis facing the texture, scales of s and t.
constexpr std::uint32_t RIPPLE_TRANSLATE_X = 10243;
constexpr std::uint32_t RIPPLE_ROTATE_Z = 10248;
constexpr std::uint32_t RIPPLE_SCALE_X = 10249;
constexpr std::uint32_t RIPPLE_SCALE_Y = 10250;
// A billboard's size x and size y, one pair of floats from its first.
constexpr std::uint32_t BILLBOARD_SIZE = 10240;

// A mesh of points only: what the effects hang on; it draws nothing itself.
TsgTriMesh* points(const char* name, const std::vector<TsgVector3f>& at, const TsgColorRGB& colour,
                   const TsgColorRGB& glow)
{
    const auto n = static_cast<int>(at.size());
    auto* vertices = new TsgSmartVector3fDataContainer(n);
    auto* normals = new TsgSmartVector3fDataContainer(n);
    for (int i = 0; i < n; ++i) {
        vertices->GetArray()[static_cast<std::size_t>(i)] = at[static_cast<std::size_t>(i)];
        normals->GetArray()[static_cast<std::size_t>(i)] = {0, 0, 1};
    }
    auto* mesh = new TsgTriMesh(n, vertices, normals, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    mesh->SetRenderState(show::material(colour, glow));
    return named(mesh, name);
}

// A Kiro track of one of an effect's fields through linear keys (seconds,
// value); binding puts the keys into the player's table.
void field_track(TsgEffectState* effect, const char* name, std::uint32_t param,
                 const std::vector<std::pair<float, float>>& keys)
{
    std::vector<show::KiroKeyS> track;
    for (const auto& [time, value] : keys)
        track.push_back({time, {value}});
    show::kiro_track<TsgFloatKiroController>(effect, name, param, TsgKiroValueShape::Scalar, track);
}

// The ripple's motion over the layer's 18 s: the picture drifts with the
// tide, sways every bar and swells on every beat (tempo 120: a beat is
// half a second).
// The stars twinkle on every half beat: each square stretches wide, then
// tall, one track driving both sides of it.
void twinkle_with_the_music(TsgEffectBillboard* twinkle)
{
    std::vector<show::KiroKeyS> keys;
    for (int half = 0; half <= 64; ++half) {
        const bool wide = half % 2 == 0;
        keys.push_back({0.25f * static_cast<float>(half), {wide ? 0.28f : 0.14f, wide ? 0.14f : 0.28f}});
    }
    show::kiro_track<TsgVector2KiroController>(twinkle, "Twinkle Size", BILLBOARD_SIZE, TsgKiroValueShape::Vector2,
                                               keys);
}

void ripple_with_the_music(TsgEffectTexTransformer* ripple)
{
    constexpr int BEATS = 36;
    std::vector<std::pair<float, float>> sway;
    for (int bar = 0; bar <= BEATS / 4; ++bar)
        sway.push_back({2.0f * static_cast<float>(bar), bar % 2 == 0 ? 12.0f : -12.0f});
    std::vector<std::pair<float, float>> swell;
    for (int beat = 0; beat < BEATS; ++beat) {
        swell.push_back({0.5f * static_cast<float>(beat), 1.2f});
        swell.push_back({0.5f * static_cast<float>(beat) + 0.375f, 1.0f});
    }
    field_track(ripple, "Tide", RIPPLE_TRANSLATE_X, {{0.0f, 0.0f}, {18.0f, 2.25f}});
    field_track(ripple, "Sway", RIPPLE_ROTATE_Z, sway);
    field_track(ripple, "Swell S", RIPPLE_SCALE_X, swell);
    field_track(ripple, "Swell T", RIPPLE_SCALE_Y, swell);
}

TsgNode* night_sky()
{
    auto* root = named(new TsgNode, "Night Sky");
    auto* moon = show::sunlight("Moon", {0.2f, -0.7f, -0.6f}, {0.55f, 0.60f, 0.85f}, {0.12f, 0.12f, 0.20f});
    root->SetRenderState(show::lights({moon}));
    root->SetRenderState(show::depth_tested());

    // The water keeps the evening's streaks, tiled, drawn through a texture
    // transformer in place of its Model so that they move with the music.
    // It reaches the horizon across the whole frame: what stands beyond it,
    // and above the eye, is sky.
    TsgTriMesh* water =
        show::picture_box(NIGHT_WATER, {0, -0.6f, -40}, {80, 0.5f, 48}, {0.8f, 0.8f, 1.0f}, NIGHT_WATER_PICTURE, 12);
    water->DetachEffect(water->GetFirstEffect());
    auto* ripple = named(new TsgEffectTexTransformer, "Ripple");
    ripple_with_the_music(ripple);
    water->AttachEffect(ripple);
    root->AttachChild(water);

    // Stars: one billboard on every point of a loose band high up.
    std::vector<TsgVector3f> stars;
    for (int i = 0; i < 48; ++i) {
        const float x = -16.0f + 32.0f * std::fmod(0.6180339f * static_cast<float>(i), 1.0f);
        const float y = 5.0f + 4.0f * std::fmod(0.7548777f * static_cast<float>(i), 1.0f);
        stars.push_back({x, y, -24.0f});
    }
    TsgTriMesh* star_points = points("Stars", stars, {1, 1, 0.9f}, {1, 1, 0.85f});
    auto* twinkle = named(new TsgEffectBillboard, "Twinkle");
    twinkle->m_fSizeX = twinkle->m_fSizeY = 0.18f;
    twinkle->m_fAngle = 45.0f;
    twinkle_with_the_music(twinkle);
    star_points->AttachEffect(twinkle);
    root->AttachChild(star_points);
    // The brightest stars are cards of their own, turned to face the camera
    // wherever it cuts to.
    const TsgVector3f bright[] = {{-9, 8.5f, -23}, {-3.5f, 9.2f, -23}, {2.5f, 8.2f, -23}, {8, 9.4f, -23}};
    for (const TsgVector3f& at : bright) {
        auto* card = named(new TsgBillboardNode, "Bright Star");
        card->SetLocalTranslate(at);
        card->AttachChild(show::box("Star Card", {0, 0, 0}, {0.22f, 0.22f, 0.01f}, {1, 1, 0.9f}, {1, 1, 0.9f}));
        root->AttachChild(card);
    }
    // Dust between the stars: a scatter of faint points, high enough that
    // the sky's turning never takes one below the horizon.
    std::vector<TsgVector3f> dust;
    for (int i = 0; i < 160; ++i) {
        const float x = -18.0f + 36.0f * std::fmod(0.5698403f * static_cast<float>(i), 1.0f);
        const float y = 5.5f * std::fmod(0.8191725f * static_cast<float>(i), 1.0f);
        dust.push_back({x, y, 0.0f});
    }
    root->AttachChild(show::star_dust({0, 8.5f, -25}, dust));

    // A shooting star crossing twice, with its trail behind it.
    auto* meteor = named(new TsgNode, "Meteor");
    TsgTriMesh* head = points("Meteor Head", {{0, 0, 0}}, {1, 0.9f, 0.6f}, {1, 0.9f, 0.6f});
    auto* trail = named(new TsgEffectBillboardWithTrail, "Meteor Trail");
    trail->m_fSizeX = trail->m_fSizeY = 0.3f;
    trail->m_kColor = {1.0f, 0.9f, 0.6f};
    trail->m_fLineWidth = 2.0f;
    trail->m_iTrailSteps = 12;
    trail->m_fTrailLength = 0.5f;
    head->AttachEffect(trail);
    meteor->AttachChild(head);
    show::follow_track(meteor, "Falling",
                       {{0.0f, {-14, 9, -20}}, {3.0f, {10, 5, -20}}, {9.0f, {10, 5, -20}}, {9.125f, {14, 9, -20}},
                        {12.0f, {-10, 4, -20}}});
    root->AttachChild(meteor);

    // A bank of cloud drifting across, five balls that merge.
    auto* bank = named(new TsgNode, "Cloud Bank");
    TsgTriMesh* cloud = points("Cloud", {{0, 0, 0}}, {0.45f, 0.42f, 0.60f}, {0.08f, 0.06f, 0.12f});
    auto* puffs = named(new TsgEffectMetaballs, "Puffs");
    puffs->m_fSizeX = 16.0f;
    puffs->m_fSizeY = puffs->m_fSizeZ = 6.0f;
    puffs->m_iMaximumX = puffs->m_iResolutionX = 32;
    puffs->m_iMaximumY = puffs->m_iResolutionY = puffs->m_iMaximumZ = puffs->m_iResolutionZ = 12;
    const float centres[5][2] = {{-5.0f, 0.0f}, {-2.2f, 0.6f}, {0.5f, 0.2f}, {3.0f, 0.7f}, {5.2f, -0.1f}};
    for (int b = 0; b < 5; ++b) {
        TsgEffectMetaballs::Ball& ball = puffs->GetBall(b);
        ball.m_iEnabled = 1;
        ball.m_fRadius = 1.6f + 0.2f * static_cast<float>(b % 2);
        ball.m_afCentre[0] = centres[b][0];
        ball.m_afCentre[1] = centres[b][1];
    }
    // The last puff joins the bank four seconds in: its switch is an Int track.
    show::kiro_track<TsgIntKiroController>(puffs, "Last Puff", TsgEffectMetaballs::FIRST_BALL_ID + 7 * 4,
                                           TsgKiroValueShape::Scalar, {{0.0f, {0.0f}}, {4.0f, {1.0f}}});
    cloud->AttachEffect(puffs);
    bank->AttachChild(cloud);
    show::follow_track(bank, "Drift", {{0.0f, {-8, 7, -22}}, {18.0f, {8, 7.5f, -22}}});
    root->AttachChild(bank);

    // Glitter flowing towards the shore over the water.
    TsgTriMesh* glitter_base = points("Glitter", {{0, 0, 0}}, {1.0f, 0.8f, 0.45f}, {0.9f, 0.7f, 0.35f});
    glitter_base->SetLocalTranslate({0, -0.5f, -16});
    auto* glitter = named(new TsgEffectStream, "Glitter Stream");
    glitter->m_iFlares = 24;
    glitter->m_fSpeed = 1.5f;
    glitter->m_fSizeX = glitter->m_fSizeY = 0.12f;
    glitter->m_fLength = 18.0f;
    // Close about the moon's path, its sway flattened to no more than a
    // hand over the water: the glitter lies on it, the half under it hidden.
    glitter->m_fRadius = 1.0f;
    glitter->m_fSpread = 0.3f;
    glitter->m_iThreads = 8;
    glitter_base->AttachEffect(glitter);
    root->AttachChild(glitter_base);

    // A rock with spray standing off its corners.
    TsgTriMesh* rock = show::box("Rock", {6, 0.1f, -9}, {0.9f, 0.6f, 0.8f}, {0.25f, 0.22f, 0.22f});
    auto* spray = named(new TsgEffectSpikes, "Spray");
    spray->m_fASizeX = spray->m_fASizeY = 0.35f;
    spray->m_fBSizeX = spray->m_fBSizeY = 0.5f;
    spray->m_fCSizeX = spray->m_fCSizeY = 0.5f;
    spray->m_fAngle = 30.0f;
    spray->m_bSmoothNormals = true;
    rock->AttachEffect(spray);
    root->AttachChild(rock);
    root->AttachChild(show::rock_spray({6, 0.1f, -9}));

    // Wind lines over the water: a loose fan of long, gentle arcs blowing
    // out from the shore, one bend each, and a kite string.
    TsgTriMesh* wind_base = points("Wind", {{0, 0, 0}}, {0.7f, 0.8f, 1.0f}, {0.5f, 0.6f, 0.8f});
    wind_base->SetLocalTranslate({-9, 1.4f, -14});
    auto* wind = named(new TsgEffectTCBCurveField, "Wind Lines");
    wind->m_iMode = 1;
    wind->m_iCurveCount = 7;
    wind->m_iSegmentCount = 3;
    wind->m_fRangeX = 16.0f;
    wind->m_fRangeY = 1.6f;
    wind->m_fRangeZ = 2.0f;
    wind->m_iSeed = 1987;
    wind->m_iSampleCount = 40;
    wind->m_fLineWidth = 1.5f;
    wind_base->AttachEffect(wind);
    root->AttachChild(wind_base);
    TsgTriMesh* kite_base = points("Kite", {{0, 0, 0}}, {1.0f, 0.5f, 0.4f}, {0.8f, 0.35f, 0.3f});
    kite_base->SetLocalTranslate({4, 4, -14});
    auto* kite = named(new TsgEffectTCBCurveMorph, "Kite String");
    kite->m_iCurveCount = 6;
    kite->m_fRangeX = kite->m_fRangeY = kite->m_fRangeZ = 3.0f;
    kite->m_iSeed = 7;
    kite->m_fMorph = 2.4f;
    kite->m_fLineWidth = 2.0f;
    kite_base->AttachEffect(kite);
    root->AttachChild(kite_base);

    // The jetty: a row of grey boxes standing up from the water.
    TsgTriMesh* jetty = points("Jetty", {{0, 0, 0}}, {0.4f, 0.35f, 0.3f}, {0, 0, 0});
    jetty->SetLocalTranslate({-3, -0.3f, -6});
    TsgQuaternionf upright;
    upright.FromAxisAngle(-TsgMath::HALF_PI, {1, 0, 0});
    jetty->SetLocalRotate(upright);
    auto* planks = named(new TsgEffectTexDisplacement, "Planks");
    planks->m_fWidth = 5.0f;
    planks->m_fHeight = 1.0f;
    planks->m_iCellsX = 10;
    planks->m_iCellsY = 2;
    planks->m_fHeightScale = 0.6f;
    planks->m_kColorScale = {0.9f, 0.7f, 0.5f};
    jetty->AttachEffect(planks);
    root->AttachChild(jetty);

    root->AttachChild(show::camera("Sky", {0, 2.5f, 12}, 0.0f, -0.05f, 60.0f));
    root->AttachChild(show::camera("Low", {-8, 0.8f, 6}, -0.45f, -0.1f, 55.0f));
    return root;
}

}  // namespace

void build_krt_effects_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    FileHandleC* file = add_krt_scene(document, "night_sky.krt", night_sky());
    KrtPlayerEffectC* effect = add_krt_place(main, KRT_NIGHT_SKY, "Night Sky", file);
    cut_cameras(effect, {0, 1, 0}, 8);
    // The sky's clock runs a second ahead: the shooting star is already on
    // its way at the cut.
    set_scene_time(effect, 1.0f, 1.0f);
}
