#include "content/night_sky_show.h"

#include "content/haze_ring.h"
#include "content/kiro_kinds.h"
#include "content/krt_effects_show.h"
#include "content/lathe.h"
#include "content/night_cloud.h"
#include "content/night_jetty.h"
#include "content/night_lights.h"
#include "content/picture_writer.h"
#include "content/scene_helpers.h"
#include "content/show_motion.h"
#include "content/show_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/effects/tsg_effect_spikes.h"
#include "engine/effects/tsg_effect_stream.h"
#include "engine/effects/tsg_effect_tcb_curve_field.h"
#include "engine/effects/tsg_effect_tcb_curve_morph.h"
#include "engine/effects/tsg_effect_tex_transformer.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "plugins/images/png_importer.h"

using show::named;
using show::scatter;

namespace {

// The water reaches this far every way from the middle of the bay, in
// cells a side; its haze is whole a good way inside the ring of haze on
// the horizon.
constexpr float WATER_REACH = 900.0f;
constexpr int WATER_CELLS = 48;
constexpr float HAZE_DEPTH = 40.0f;
constexpr float HAZE_RADIUS = 620.0f;
constexpr float HAZE_HEIGHT = 40.0f;
// The sky's colour just over the night's horizon, seconds of the scene's
// clock (a second ahead of the shot's).
const std::pair<float, TsgColorRGB> NIGHT_HORIZON[] = {
    {1.0f, {0.475f, 0.243f, 0.404f}}, {5.0f, {0.345f, 0.184f, 0.396f}}, {9.0f, {0.275f, 0.153f, 0.349f}},
    {13.0f, {0.204f, 0.122f, 0.298f}}, {15.0f, {0.176f, 0.106f, 0.275f}}};

// The texture transformer's parameter IDs: translation along s, rotation
// about the axis facing the texture, scales of s and t.
constexpr std::uint32_t RIPPLE_TRANSLATE_X = 10243;
constexpr std::uint32_t RIPPLE_ROTATE_Z = 10248;
constexpr std::uint32_t RIPPLE_SCALE_X = 10249;
constexpr std::uint32_t RIPPLE_SCALE_Y = 10250;
// The colour of a billboard with a trail.
constexpr std::uint32_t TRAIL_COLOUR = 10244;

using show::glowing;
using show::glowing_points;
using show::material_glow;
using show::points;


// A Kiro track of one of an effect's fields through linear keys (seconds,
// value); binding puts the keys into the player's table.
void field_track(TsgObject* effect, const char* name, std::uint32_t param,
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

// The night's water: dark blue, with ripples running across the view in
// broken streaks of the moon's light. Every wave fits the picture a whole
// number of times both ways, so the picture tiles without an edge.
PaintedPictureS night_water_picture()
{
    constexpr int SIDE = 128;
    constexpr double TAU = 6.283185307179586;
    PaintedPictureS picture{SIDE, SIDE, 3, std::vector<std::uint8_t>(SIDE * SIDE * 3)};
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            const double s = static_cast<double>(x) / SIDE, t = static_cast<double>(y) / SIDE;
            // Rows of ripples along t, each swelling and fading along s.
            double light = 0.0;
            const struct {
                int along, across;
                double phase, weight;
            } waves[] = {{6, 2, 0.3, 0.55}, {9, 3, 1.9, 0.45}, {14, 5, 4.1, 0.3}, {21, 4, 2.7, 0.2}};
            for (const auto& w : waves) {
                const double crest = 0.5 + 0.5 * std::sin(TAU * (w.along * t + 0.6 * std::sin(TAU * s + w.phase)));
                const double reach = 0.5 + 0.5 * std::sin(TAU * w.across * s + w.phase * 1.7 + TAU * t);
                light += w.weight * crest * crest * crest * reach;
            }
            light = std::min(1.0, light);
            const double base[3] = {0.26, 0.33, 0.46}, lit[3] = {0.72, 0.80, 0.95};
            for (int c = 0; c < 3; ++c)
                picture.pixels[(y * SIDE + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::lround(255.0 * (base[c] + (lit[c] - base[c]) * light)));
        }
    }
    return picture;
}

// A camera of the night seeing out to the horizon past the water's edge.
TsgCameraNode* far_camera(const char* name, const TsgVector3f& at, float yaw, float pitch, float fov)
{
    TsgCameraNode* eye = show::camera(name, at, yaw, pitch, fov);
    eye->GetCamera()->SetFrustum(0.5f, 2.0f * WATER_REACH, -0.5f, 0.5f, 0.5f, -0.5f);
    eye->GetCamera()->SetClipRange(0.5f, 2.0f * WATER_REACH);
    return eye;
}

// The water: one flat sheet out to the horizon, its picture repeating
// every `across` units along x and `along` units along z. It is cut into
// cells no wider than where its haze begins: a cell that the eye's plane
// crosses takes its haze from its corners' distances, and so takes none
// where the haze has not begun.
TsgTriMesh* night_water(float y, float across, float along)
{
    constexpr int CELLS = WATER_CELLS;
    constexpr int SIDE = CELLS + 1;
    auto* vertices = new TsgSmartVector3fDataContainer(SIDE * SIDE);
    auto* normals = new TsgSmartVector3fDataContainer(SIDE * SIDE);
    auto* coords = new TsgSmartVector2fDataContainer(SIDE * SIDE);
    const float r = WATER_REACH;
    for (int row = 0; row < SIDE; ++row) {
        for (int column = 0; column < SIDE; ++column) {
            const int i = row * SIDE + column;
            const TsgVector3f at(-r + 2.0f * r * static_cast<float>(column) / CELLS, y,
                                 r - 2.0f * r * static_cast<float>(row) / CELLS);
            vertices->GetArray()[i] = at;
            normals->GetArray()[i] = {0, 1, 0};
            coords->GetArray()[i] = {at.x / across, (15.0f - at.z) / along};
        }
    }
    auto* indices = new TsgSmartIntDataContainer(6 * CELLS * CELLS);
    for (int row = 0; row < CELLS; ++row) {
        for (int column = 0; column < CELLS; ++column) {
            const int a = row * SIDE + column;
            // Counter-clockwise seen from above: rows run away from +z.
            const std::int32_t quad[6] = {a, a + 1, a + SIDE + 1, a, a + SIDE + 1, a + SIDE};
            for (int k = 0; k < 6; ++k)
                indices->GetArray()[6 * (row * CELLS + column) + k] = quad[k];
        }
    }
    auto* mesh = new TsgTriMesh(SIDE * SIDE, vertices, normals, nullptr, coords, 2 * CELLS * CELLS, indices, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    mesh->SetRenderState(show::material({0.8f, 0.8f, 1.0f}));
    // Its texture takes the mesh's name.
    named(mesh, NIGHT_WATER);
    show::wear_picture(mesh, NIGHT_WATER_PICTURE, true);
    return mesh;
}

// A rock off the bay: a low dome, lumpy all round, its foot under the water.
TsgTriMesh* rock(const TsgVector3f& at)
{
    const std::vector<show::RingS> profile = {
        {1.15f, -0.2f}, {1.1f, 0.15f}, {0.95f, 0.4f}, {0.7f, 0.62f}, {0.35f, 0.78f}, {0.0f, 0.84f}};
    return show::lathe("Rock", at, profile, 18, {0.30f, 0.28f, 0.31f}, {0, 0, 0}, [](int ring, float angle) {
        return 0.8f + 0.2f * std::sin(3.0f * angle + 0.7f * static_cast<float>(ring)) +
               0.12f * std::sin(7.0f * angle + 1.3f);
    });
}

// Three strokes of one curve, each wider and as faint as the one within,
// make a soft stroke with no edge of more than a stroke's light. Each
// sweeps its curve from west to east in `sweep` seconds every `period`
// from `delay` on; the strokes' tails, where each is brightest, set off a
// quarter second apart, the narrowest first: the tail tapers. Between
// sweeps start and end go back together, so that nothing is drawn.
template <class Curves, class Shape>
void soft_strokes(TsgTriMesh* anchors, const char* name, float delay, float period, float sweep, float shot,
                  const Shape& shape)
{
    std::vector<std::pair<float, float>> end;
    for (float t = delay; t < shot; t += period) {
        // On the quarter seconds the show's keys fall on.
        end.push_back({t, 0.0f});
        end.push_back({t + sweep * 2.0f / 3.0f, 1.0f});
        end.push_back({t + sweep, 1.0f});
    }
    float lead = 0.5f;
    for (float width : {2.0f, 4.0f, 7.0f}) {
        std::vector<std::pair<float, float>> start;
        for (float t = delay; t < shot; t += period) {
            start.push_back({t, 0.0f});
            start.push_back({t + sweep / 3.0f - lead, 0.0f});
            start.push_back({t + sweep, 1.0f});
        }
        lead -= 0.25f;
        auto* curves = named(new Curves, name);
        curves->m_iMode = 3;
        curves->m_iSegmentCount = 3;
        // Enough samples for a smooth arc; each more is one more wide
        // segment to draw.
        curves->m_iSampleCount = 32;
        curves->m_fLineWidth = width;
        shape(curves);
        field_track(curves, "Gust Start", 10251, start);
        field_track(curves, "Gust End", 10252, end);
        anchors->AttachEffect(curves);
    }
}

// A gust of wind: one arc from its west end to its east end, bowed up by
// `bow`, sweeping across in `sweep` seconds every `period` from `delay` on.
TsgTriMesh* gust(const TsgVector3f& west, const TsgVector3f& east, float bow, float delay, float period, float sweep,
                 float shot)
{
    const TsgVector3f middle = (west + east) * 0.5f + TsgVector3f{0, bow, 0};
    TsgTriMesh* anchors = points("Wind", {west - middle, east - middle}, {0, 0, 0}, {0.07f, 0.08f, 0.11f});
    glowing(anchors);
    anchors->SetLocalTranslate(middle);
    soft_strokes<TsgEffectTCBCurveField>(anchors, "Wind Lines", delay, period, sweep, shot,
                                         [](TsgEffectTCBCurveField* wind) {
                                             wind->m_iCurveCount = 1;
                                             // The seed puts the curve's two inner keys a third of
                                             // the way in from either end, level with the bowed
                                             // middle: the arc runs even, no knot in it where the
                                             // strokes' light would pile up.
                                             wind->m_fRangeX = 9.0f;
                                             wind->m_fRangeY = 0.15f;
                                             wind->m_fRangeZ = 0.3f;
                                             wind->m_iSeed = 1615;
                                         });
    return anchors;
}

// Where the night sky's moon stands as it rises: seconds, place.
const std::pair<float, TsgVector3f> MOON_RISING[] = {{0.0f, {-17, 6.5f, -40}}, {16.0f, {-14.5f, 11.5f, -40}}};

// The water out to the horizon, its ripples moving with the music, and the
// haze it fades into there.
void add_hazy_water(TsgNode* root)
{
    // The water's ripples are drawn through a texture
    // transformer in place of its Model so that they move with the music.
    // It reaches the horizon every way the cameras look.
    TsgTriMesh* water = night_water(-0.1f, 20.0f, 50.0f);
    water->DetachEffect(water->GetFirstEffect());
    auto* ripple = named(new TsgEffectTexTransformer, "Ripple");
    ripple_with_the_music(ripple);
    water->AttachEffect(ripple);
    // Far off the water fades into the sky's colour over the horizon as
    // the night comes down it, and a ring of haze of that colour stands
    // there, thinning upwards into the sky: the bay ends in no line.
    auto* haze = named(new TsgFogState, "Night Haze");
    haze->SetEnabled(true);
    // Thickening with the square of the distance: the near water keeps
    // its colour, the far water turns to the haze over many rows.
    haze->SetDensityFunction(TsgFogState::EXPSQR);
    haze->SetApplyFunction(TsgFogState::PIXEL);
    haze->SetDensity(1.0f / HAZE_DEPTH);
    haze->SetColor(NIGHT_HORIZON[0].second);
    const std::vector<std::pair<float, TsgColorRGB>> horizon(std::begin(NIGHT_HORIZON), std::end(NIGHT_HORIZON));
    show::colour_track(haze, "Haze Colour", show::FOG_COLOR_ID, horizon);
    water->SetRenderState(haze);
    root->AttachChild(water);
    TsgMaterialState* tint = named(material_glow(NIGHT_HORIZON[0].second), "Haze Tint");
    show::colour_track(tint, "Haze Tint Colour", show::MATERIAL_EMISSIVE_ID, horizon);
    root->AttachChild(show::haze_ring("Horizon Haze", show::HAZE_FADE_PICTURE, show::HAZE_FADE_ROWS, HAZE_RADIUS,
                                      -0.1f - HAZE_HEIGHT / 7.0f, -0.1f + HAZE_HEIGHT, tint));
}

// The rock off the bay and the buoy moored by it, its lamp flashing on the
// beat for the whole shot.
void add_rock_and_buoy(TsgNode* root, float shot)
{
    // A rock off the bay with a channel buoy moored by it: the buoy's lamp
    // flares through the spikes' crossed cards.
    root->AttachChild(rock({6, -0.1f, -9}));
    root->AttachChild(show::box("Buoy Float", {4.6f, 0.1f, -8.4f}, {0.22f, 0.35f, 0.22f}, {0.75f, 0.15f, 0.12f}));
    TsgTriMesh* lamp = show::picture_box("Buoy Lamp", {4.6f, 0.62f, -8.4f}, {0.06f, 0.06f, 0.06f}, {0, 0, 0},
                                         NIGHT_STAR_PICTURE);
    TsgMaterialState* lamp_glow = named(material_glow({1.0f, 0.35f, 0.25f}), "Buoy Lamp Glow");
    lamp->SetRenderState(lamp_glow);
    std::vector<std::pair<float, TsgColorRGB>> flashes;
    for (int beat = 0; beat <= 2 * static_cast<int>(shot); ++beat) {
        flashes.push_back({0.5f * static_cast<float>(beat), {1.0f, 0.35f, 0.25f}});
        flashes.push_back({0.5f * static_cast<float>(beat) + 0.25f, {0.25f, 0.06f, 0.04f}});
    }
    show::colour_track(lamp_glow, "Buoy Flashing", show::MATERIAL_EMISSIVE_ID, flashes);
    auto* flare = named(new TsgEffectSpikes, "Buoy Flare");
    flare->m_fASizeX = flare->m_fASizeY = 0.9f;
    flare->m_fBSizeX = flare->m_fBSizeY = 0.9f;
    flare->m_fCSizeX = flare->m_fCSizeY = 0.9f;
    flare->m_fAngle = 30.0f;
    flare->m_bSmoothNormals = true;
    lamp->AttachEffect(flare);
    glowing(lamp);
    root->AttachChild(lamp);
    root->AttachChild(show::rock_spray({6, 0.1f, -9}));
}

// The stars, the moon rising and the dust between the stars.
void add_stars_and_moon(TsgNode* root)
{
    // Stars scattered over the sky, twinkling: soft points of light from
    // above the horizon to the top of the frame.
    std::vector<TsgVector3f> stars;
    for (std::uint32_t i = 0; i < 90; ++i) {
        const float x = -34.0f + 68.0f * scatter(i, 1);
        // Denser towards the top, thinning into the haze over the horizon.
        const float y = 5.0f + 19.0f * std::sqrt(scatter(i, 2));
        stars.push_back({x, y, -30.0f - 4.0f * scatter(i, 3)});
    }
    root->AttachChild(show::night_stars("Stars", stars, 0.5f));
    // The moon rising in the east over its glitter on the water.
    root->AttachChild(show::moon_card(MOON_CARD, 2.2f, {MOON_RISING[0], MOON_RISING[1]}));
    // The brightest stars are cards of their own, turned to face the camera
    // wherever it cuts to.
    const TsgVector3f bright[] = {{-13, 15.5f, -30}, {-4.5f, 19.2f, -30}, {5.5f, 13.2f, -30}, {15, 17.4f, -30}};
    for (const TsgVector3f& at : bright) {
        auto* card = named(new TsgBillboardNode, "Bright Star");
        card->SetLocalTranslate(at);
        TsgTriMesh* face = show::picture_box("Star Card", {0, 0, 0}, {0.6f, 0.6f, 0.01f}, {0, 0, 0}, NIGHT_STAR_PICTURE);
        face->SetRenderState(material_glow({1, 1, 0.9f}));
        glowing(face);
        card->AttachChild(face);
        root->AttachChild(card);
    }
    // Dust between the stars: a scatter of faint points, high enough that
    // the sky's turning never takes one below the horizon.
    std::vector<TsgVector3f> dust;
    for (std::uint32_t i = 0; i < 160; ++i)
        dust.push_back({-18.0f + 36.0f * scatter(i, 4), 5.5f * scatter(i, 5), 0.0f});
    root->AttachChild(show::star_dust({0, 8.5f, -25}, dust));
}

// The shooting star and its trail.
void add_shooting_star(TsgNode* root)
{
    // A shooting star crossing twice, with its trail behind it. Each pass
    // burns out as it ends; dark, the star moves to where the next one
    // lights up and waits there longer than its trail reaches back, so
    // that no trail ever runs through the move.
    auto* meteor = named(new TsgNode, "Meteor");
    const TsgColorRGB burning{1, 0.9f, 0.6f};
    TsgTriMesh* head = glowing_points("Meteor Head", {{0, 0, 0}}, burning);
    TsgMaterialState* head_glow = named(material_glow(burning), "Meteor Glow");
    head->SetRenderState(head_glow);
    const std::vector<std::pair<float, TsgColorRGB>> burning_out = {
        {0.0f, burning}, {2.5f, burning}, {3.0f, {0, 0, 0}},
        {9.0f, {0, 0, 0}}, {9.25f, burning}, {11.5f, burning}, {12.0f, {0, 0, 0}}};
    show::colour_track(head_glow, "Meteor Burning", show::MATERIAL_EMISSIVE_ID, burning_out);
    auto* trail = named(new TsgEffectBillboardWithTrail, "Meteor Trail");
    trail->m_fSizeX = trail->m_fSizeY = 0.6f;
    trail->m_kColor = {1.0f, 0.9f, 0.6f};
    trail->m_fLineWidth = 2.0f;
    trail->m_iTrailSteps = 12;
    trail->m_fTrailLength = 0.5f;
    // The trail's lines take their colour from it as well as the glow.
    show::colour_track(trail, "Trail Burning", TRAIL_COLOUR, burning_out);
    head->AttachEffect(trail);
    meteor->AttachChild(head);
    show::follow_track(meteor, "Falling",
                       {{0.0f, {-14, 15, -24}}, {3.0f, {10, 10, -24}}, {5.0f, {10, 10, -24}}, {6.0f, {16, 16, -24}},
                        {9.0f, {16, 16, -24}}, {12.0f, {-10, 11, -24}}});
    root->AttachChild(meteor);
}

// The moon's glitter on the water.
void add_moon_glitter(TsgNode* root)
{
    // The moon's glitter on the water: glints lying on the surface in
    // threads that run in from under the moon towards whichever camera
    // looks, so that each sees them below the moon, half of each glint
    // under the water line. The threads start on the water under the moon
    // and turn with the camera about the upright there.
    auto* moon_path = named(new TsgBillboardNode, "Moon Path");
    moon_path->SetLocalTranslate({MOON_RISING[0].second.x, -0.1f, MOON_RISING[0].second.z});
    show::follow_track(moon_path, "Under The Moon",
                       {{MOON_RISING[0].first, {MOON_RISING[0].second.x, -0.1f, MOON_RISING[0].second.z}},
                        {MOON_RISING[1].first, {MOON_RISING[1].second.x, -0.1f, MOON_RISING[1].second.z}}});
    TsgTriMesh* glitter_base = glowing_points("Glitter", {{0, 0, 0}}, {1.0f, 0.9f, 0.7f});
    moon_path->AttachChild(glitter_base);
    auto* glitter = named(new TsgEffectStream, "Glitter Stream");
    glitter->m_iFlares = 36;
    glitter->m_fSpeed = 1.5f;
    glitter->m_fSizeX = 0.4f;
    glitter->m_fSizeY = 0.08f;
    glitter->m_fLength = 30.0f;
    // Threads a stride apart across the path, each glint a hand to either
    // side of its thread and no higher than the swell.
    glitter->m_fRadius = 3.5f;
    glitter->m_fSpread = 0.012f;
    glitter->m_iThreads = 12;
    glitter_base->AttachEffect(glitter);
    root->AttachChild(moon_path);
}

// The gusts of wind across the sky.
void add_gusts(TsgNode* root, float shot)
{
    // Wind over the bay: gusts high over the cloud, one arc above the
    // other so that none crosses another, each sweeping west to east.
    const struct {
        TsgVector3f west, east;
        float bow, delay;
    } gusts[] = {{{-4, 15.5f, -29}, {17, 16.0f, -29}, 2.6f, 0.0f},
                 {{-2, 19.5f, -30}, {19, 19.0f, -30}, 2.4f, 1.5f},
                 {{-7, 23.0f, -31}, {13, 23.5f, -31}, 2.5f, 3.0f}};
    for (const auto& g : gusts)
        root->AttachChild(gust(g.west, g.east, g.bow, g.delay, 4.5f, 3.0f, shot));
}

// The streamer over the moon and the cloud.
void add_kite(TsgNode* root, float shot)
{
    // A streamer over the moon and the cloud, under the lowest gust: three
    // strokes of one curve, as the gusts' are, fading out to its free end,
    // swaying as it changes between the shapes of its set. The seed gives
    // every shape its inner keys in order from west to east, each a little
    // above or below the line: waves, no knot.
    TsgTriMesh* kite_base = points("Kite", {{-8, -0.3f, 0}, {8, 0.3f, 0}}, {0, 0, 0}, {0.09f, 0.065f, 0.075f});
    glowing(kite_base);
    kite_base->SetLocalTranslate({-8, 13.6f, -29});
    // The narrower strokes set off a little further east, so that the
    // streamer's bright west end steps up one stroke at a time.
    const std::pair<float, float> strokes[] = {{2.0f, 0.06f}, {4.0f, 0.03f}, {7.0f, 0.0f}};
    for (const auto& [width, from] : strokes) {
        auto* kite = named(new TsgEffectTCBCurveMorph, "Kite String");
        // Every shape of the set runs from the west anchor to the east one.
        kite->m_iMode = 2;
        kite->m_iCurveCount = 4;
        kite->m_iSegmentCount = 3;
        kite->m_fRangeX = 10.0f;
        kite->m_fRangeY = 1.6f;
        kite->m_fRangeZ = 0.3f;
        kite->m_fBias = -0.6f;
        kite->m_iSeed = 30397;
        kite->m_iSampleCount = 32;
        kite->m_fLineWidth = width;
        kite->m_fStart = from;
        kite->m_fMorph = 0.0f;
        field_track(kite, "Swaying", 10254, {{0.0f, 0.0f}, {shot, 4.0f}});
        kite_base->AttachEffect(kite);
    }
    root->AttachChild(kite_base);
}

}  // namespace

TsgNode* show::night_sky()
{
    auto* root = named(new TsgNode, "Night Sky");
    auto* moon = show::sunlight("Moon", {0.2f, -0.7f, -0.6f}, {0.55f, 0.60f, 0.85f}, {0.12f, 0.12f, 0.20f});
    root->SetRenderState(show::lights({moon}));
    root->SetRenderState(show::depth_tested());
    const float shot = static_cast<float>(KRT_NIGHT_SKY.end - KRT_NIGHT_SKY.start) / TICKS_PER_SECOND + 1.0f;

    add_hazy_water(root);

    // The opaque things first, so that every glow drawn after them adds
    // to what stands in front of it and is hidden by what stands nearer.
    // A bank of cloud drifting across, staying inside the frame of both
    // cameras all the way.
    root->AttachChild(show::cloud_bank({{0.0f, {-4, 9, -26}}, {18.0f, {7, 9.5f, -26}}}, {-16, 9, -40}));

    add_rock_and_buoy(root, shot);

    // The jetty runs out into the bay from the west shore.
    root->AttachChild(show::night_jetty({-6, -0.1f, 2}, 8.0f, 0.45f));

    add_stars_and_moon(root);
    add_shooting_star(root);
    add_moon_glitter(root);
    add_gusts(root, shot);
    add_kite(root, shot);

    root->AttachChild(far_camera("Sky", {0, 2.5f, 12}, 0.0f, -0.05f, 60.0f));
    // From the east of the bay, low, looking back west across
    // the rock and the buoy to the moon over its glitter.
    root->AttachChild(far_camera("Low", {8, 1.2f, 14}, 0.385f, -0.05f, 50.0f));
    return root;
}

void show::add_night_water_picture(ShowDocumentC& document)
{
    auto* water = new PngImporterC();
    water->set_file(NIGHT_WATER_PICTURE, write_png(night_water_picture()));
    document.files.add_importable(water, 0);
}
