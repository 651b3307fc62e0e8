// A KRT scene of the multi-pass nodes: the lighthouse mirrored in the sea
// through a planar reflection, the boat casting its shadow on the pier
// through a planar shadow of the evening sun, ripples on the water near the
// camera through a bump map and the sun's glint on them through a gloss map.
#include "content/krt_mirror_show.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/boat_rig.h"
#include "content/haze_ring.h"
#include "content/kiro_kinds.h"
#include "content/lathe.h"
#include "content/lighthouse_tower.h"
#include "content/picture_writer.h"
#include "content/scene_helpers.h"
#include "content/show_motion.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_texture.h"
#include "player/sdk/file_parameter.h"
#include "plugins/images/png_importer.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_params.h"

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/geometry/tsg_bezier_mesh.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"

namespace {

// The sea reaches past the frame's sides and out to the horizon: seen
// from three units up, its far edge lies a pixel or two below it. It
// widens as the view does, from just under the frame's lower edge, so
// that no corner of it lies far outside the view (the rasteriser crawls
// over such triangles).
constexpr float SEA_NEAR_HALF = 12.0f;
constexpr float SEA_FAR_HALF = 700.0f;
constexpr float SEA_NEAR = 9.5f;
constexpr float SEA_FAR = -950.0f;
constexpr float FAR_CLIP = 1000.0f;

// A flat quadrilateral at height y facing up, lit through a material,
// from x0 to x1 at z_near and from far_x0 to far_x1 at z_far; with `tile`
// it carries texture coordinates (u along x, v along -z, one repeat every
// `tile` units) on unit 0, unit 1 and the bump set.
TsgTriMesh* surface(const char* name, float y, float x0, float x1, float far_x0, float far_x1, float z_near,
                    float z_far, const TsgColorRGB& c, float tile = 0)
{
    auto* vertices = new TsgSmartVector3fDataContainer(4);
    auto* normals = new TsgSmartVector3fDataContainer(4);
    const TsgVector3f corners[4] = {{x0, y, z_near}, {x1, y, z_near}, {far_x1, y, z_far}, {far_x0, y, z_far}};
    TsgSmartVector2fDataContainer* coords = tile > 0 ? new TsgSmartVector2fDataContainer(4) : nullptr;
    for (int i = 0; i < 4; ++i) {
        vertices->GetArray()[i] = corners[i];
        normals->GetArray()[i] = TsgVector3f(0, 1, 0);
        if (coords)
            coords->GetArray()[i] = TsgVector2f(corners[i].x / tile, -corners[i].z / tile);
    }
    auto* indices = new TsgSmartIntDataContainer(6);
    const std::int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        indices->GetArray()[i] = order[i];
    auto* mesh = new TsgTriMesh(4, vertices, normals, nullptr, coords, 2, indices, coords, nullptr, nullptr, coords,
                                nullptr, nullptr, nullptr);
    mesh->SetName(name);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(show::material(c));
    return mesh;
}

// A surface laid over the sea: drawn after it, nearer in depth by `layer`
// steps, and blended from `src` and `dst` onto what is there. Each layer
// lies a step over the one under it: two in one plane at one offset
// would win and lose the depth test in patches from frame to frame.
TsgTriMesh* over_the_sea(const char* name, float tile, std::int32_t src, std::int32_t dst, int layer)
{
    TsgTriMesh* mesh = surface(name, 0.0f, -SEA_NEAR_HALF, SEA_NEAR_HALF, -SEA_FAR_HALF, SEA_FAR_HALF, SEA_NEAR,
                               SEA_FAR, {0, 0, 0}, tile);
    auto* nearer = new TsgPolygonOffsetState;
    nearer->SetFillEnabled(true);
    nearer->SetScale(-1.0f * static_cast<float>(layer));
    nearer->SetBias(-2.0f * static_cast<float>(layer));
    mesh->SetRenderState(nearer);
    auto* blend = new TsgBlendingState;
    blend->SetEnabled(true);
    blend->SetSrcFactor(src);
    blend->SetDstFactor(dst);
    blend->SetSrcAlphaFactor(src);
    blend->SetDstAlphaFactor(dst);
    mesh->SetRenderState(blend);
    return mesh;
}

// A repeating texture of a picture the document will hold, wrapped on both
// axes; its image is bound to the picture once the scene is linked.
TsgTexture* picture_texture(const char* name, std::vector<TsgImage*>& images)
{
    auto* texture = new TsgTexture;
    texture->SetName(name);
    texture->m_iUvMode = TsgTexture::WRAP_S_WRAP_T;
    texture->m_iFilter = TsgTexture::FILTER_LINEAR;
    // Far out towards the horizon the tiles shrink below a pixel.
    texture->m_iMipmap = TsgTexture::LINEAR_LINEAR;
    auto* image = new TsgImage(name);
    texture->SetImage(image);
    images.push_back(image);
    return texture;
}

// Waves that repeat across a square tile of SIDE texels, so that the tiles
// join: many of them, running every way at hashed lengths and phases, so
// that the sum reads as water, with no lattice the eye can pick out from
// tile to tile.
constexpr int SIDE = 128;
struct WaveS {
    double cycles_x, cycles_y, height, phase;
};
std::vector<WaveS> scattered_waves(std::uint32_t seed, int count, int shortest, int longest, double height)
{
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    };
    std::vector<WaveS> waves;
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * 3.14159265358979 * next();
        const double cycles = longest + (shortest - longest) * next();
        // Whole cycles along both axes; none that runs along an axis only.
        double cx = std::round(cycles * std::cos(angle)), cy = std::round(cycles * std::sin(angle));
        if (cx == 0.0)
            cx = 1.0;
        if (cy == 0.0)
            cy = -1.0;
        waves.push_back({cx, cy, height * std::sqrt(longest / cycles), 2.0 * 3.14159265358979 * next()});
    }
    return waves;
}

// The phase of the wave at texel (x, y).
double phase_at(const WaveS& w, int x, int y)
{
    const double k = 2.0 * 3.14159265358979 / SIDE;
    return k * (w.cycles_x * x + w.cycles_y * y) + w.phase;
}

// Ripples: the normals of a low chop of many small waves, encoded
// (n + 1) / 2. Low and mixed, they catch the light in small patches rather
// than in bands.
PaintedPictureS ripple_normals()
{
    PaintedPictureS picture{SIDE, SIDE, 3, std::vector<std::uint8_t>(SIDE * SIDE * 3)};
    const std::vector<WaveS> waves = scattered_waves(77, 40, 24, 7, 0.0012);
    const double k = 2.0 * 3.14159265358979 / SIDE;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            double dx = 0.0;
            double dy = 0.0;
            for (const WaveS& w : waves) {
                const double slope = w.height * SIDE * k * std::cos(phase_at(w, x, y));
                dx += slope * w.cycles_x;
                dy += slope * w.cycles_y;
            }
            const double length = std::sqrt(dx * dx + dy * dy + 1.0);
            const double n[3] = {-dx / length, -dy / length, 1.0 / length};
            for (int c = 0; c < 3; ++c)
                picture.pixels[(y * SIDE + x) * 3 + c] = static_cast<std::uint8_t>(std::lround((n[c] + 1.0) * 127.5));
        }
    }
    return picture;
}

// The rippled water's own colours: the sea's blue, lighter where the
// swells turn the dusk sky towards the camera.
PaintedPictureS ripple_water()
{
    PaintedPictureS picture{SIDE, SIDE, 3, std::vector<std::uint8_t>(SIDE * SIDE * 3)};
    const std::vector<WaveS> waves = scattered_waves(4242, 40, 16, 4, 1.0);
    double total = 0.0;
    for (const WaveS& w : waves)
        total += w.height;
    const double base[3] = {92, 122, 172};
    const double sky[3] = {30, 34, 45};
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            double sum = 0.0;
            for (const WaveS& w : waves)
                sum += w.height * std::sin(phase_at(w, x, y));
            const double swell = std::clamp(0.5 + sum / total, 0.0, 1.0);
            for (int c = 0; c < 3; ++c)
                picture.pixels[(y * SIDE + x) * 3 + c] = static_cast<std::uint8_t>(std::lround(base[c] + sky[c] * swell));
        }
    }
    return picture;
}

// The glint: flecks of light scattered where wave crests catch the sun,
// black between them, fully opaque so that the sea under them keeps its
// own colour. Each fleck is a soft dot at a hashed place, so the tiles
// show no rows.
PaintedPictureS glint_flecks()
{
    PaintedPictureS picture{SIDE, SIDE, 4, std::vector<std::uint8_t>(SIDE * SIDE * 4, 0)};
    std::vector<double> light(SIDE * SIDE, 0.0);
    std::uint32_t state = 2024;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    };
    for (int f = 0; f < 70; ++f) {
        const double cx = next() * SIDE, cy = next() * SIDE;
        // Long across the view, short along it, as a crest lies.
        const double rx = 1.0 + 2.0 * next(), ry = 0.6 + 0.5 * next(), peak = 0.5 + 0.5 * next();
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -6; dx <= 6; ++dx) {
                const int x = (static_cast<int>(cx) + dx + SIDE) % SIDE;
                const int y = (static_cast<int>(cy) + dy + SIDE) % SIDE;
                const double u = dx / rx, v = dy / ry;
                light[y * SIDE + x] += peak * std::exp(-(u * u + v * v));
            }
        }
    }
    for (int i = 0; i < SIDE * SIDE; ++i) {
        const auto level = static_cast<std::uint8_t>(std::lround(std::min(1.0, light[i]) * 255.0));
        for (int c = 0; c < 3; ++c)
            picture.pixels[i * 4 + c] = level;
        picture.pixels[i * 4 + 3] = 255;
    }
    return picture;
}

// The water's own slate, and the dusk sky it mirrors glowing in it: lit
// only by the low orange sun it stays a dark teal that reads as nothing,
// and no bluer than the headland's sea before it.
const TsgColorRGB SEA_BLUE{0.21f, 0.29f, 0.34f};
const TsgColorRGB SKY_IN_SEA{0.10f, 0.12f, 0.17f};
constexpr const char* RIPPLE_WATER = "ripple_water.png";

// The sky's colour just over the horizon, seconds into the shot, as the
// night comes down it.
const std::pair<float, TsgColorRGB> HORIZON_SKY[] = {
    {0.0f, {0.176f, 0.102f, 0.255f}},
    {4.0f, {0.125f, 0.082f, 0.220f}},
    {8.0f, {0.098f, 0.067f, 0.200f}},
};
// The haze's ring stands inside the sea's far end, as high as a few dozen
// rows of the frame; the far sea fades into it by the square of its
// distance, keeping the near water's colour.
constexpr float HAZE_RADIUS = 800.0f;
constexpr float HAZE_HEIGHT = 36.0f;
constexpr float HAZE_DEPTH = 250.0f;

// A fog of the colours over the shot, thickening with the square of the
// distance, worked out per pixel: the sea's few vertices lie far off.
TsgFogState* far_haze(const char* name, const std::vector<std::pair<float, TsgColorRGB>>& colours)
{
    auto* haze = show::named(new TsgFogState, name);
    haze->SetEnabled(true);
    haze->SetDensityFunction(TsgFogState::EXPSQR);
    haze->SetApplyFunction(TsgFogState::PIXEL);
    haze->SetDensity(1.0f / HAZE_DEPTH);
    haze->SetColor(colours.front().second);
    if (colours.size() > 1)
        show::colour_track(haze, "Haze Colour", show::FOG_COLOR_ID, colours);
    return haze;
}

// The pier's planks stand on piles: the deck's edge under its top, and the
// piles from it down into the water along its front and at its end.
constexpr float PIER_TOP = 0.3f;
TsgNode* pier_footing()
{
    auto* footing = show::named(new TsgNode, "Pier Footing");
    const TsgColorRGB timber{0.33f, 0.23f, 0.16f};
    constexpr float PLANKS = 0.12f;
    // Just under the deck's top, which takes the boat's shadow.
    footing->AttachChild(show::box("Pier Planks", {-2.5f, PIER_TOP - 0.005f - PLANKS / 2, -2},
                                   {3.5f, PLANKS / 2, 2.0f}, timber));
    const float piles[][2] = {{-5.8f, -0.15f}, {-3.9f, -0.15f}, {-2.0f, -0.15f}, {-0.1f, -0.15f},
                              {0.85f, -0.15f}, {0.85f, -2.0f},  {0.85f, -3.85f}};
    const float bottom = -0.6f;
    for (const auto& at : piles) {
        footing->AttachChild(show::lathe("Pier Pile", {at[0], bottom, at[1]},
                                         {{0.09f, 0.0f}, {0.09f, PIER_TOP - PLANKS - bottom}}, 8, timber));
    }
    return footing;
}

TsgNode* mirror_sea(std::vector<TsgImage*>& ripple_images, std::vector<TsgImage*>& glint_images)
{
    auto* root = new TsgNode;
    root->SetName("Mirror Sea");
    // Only the glint's material reflects the sun's specular colour.
    auto* sun = show::sunlight("Low Sun", {-0.5f, -0.6f, -0.6f}, {1.0f, 0.72f, 0.45f}, {0.25f, 0.18f, 0.22f},
                               {1.0f, 0.8f, 0.55f});
    root->SetRenderState(show::lights({sun}));
    root->SetRenderState(show::depth_tested());

    // The tower stands on the water line; the sea mirrors it at 45 %.
    auto* tower = new TsgNode;
    tower->SetName("Mirrored Lighthouse");
    tower->SetLocalTranslate({2.5f, 0, -6});
    // The harbour's tower, its lamp brightening and dimming as there.
    tower->AttachChild(show::lighthouse_tower("Stone", {0.0f, 4.0f, 0.62f, 0.5f, 2.3f, 2.9f}));
    TsgTriMesh* lamp = show::box("Lamp", {0, 4.3f, 0}, {0.45f, 0.3f, 0.45f}, {0.35f, 0.3f, 0.2f});
    TsgMaterialState* glow = show::named(show::material({0.35f, 0.3f, 0.2f}, {0.9f, 0.8f, 0.3f}), "Mirror Lamp Glow");
    lamp->SetRenderState(glow);
    show::colour_track(glow, "Mirror Lamp Fade", show::MATERIAL_EMISSIVE_ID,
                       {{0.0f, {0.9f, 0.8f, 0.3f}}, {0.75f, {0.9f, 0.8f, 0.3f}}, {1.25f, {0.15f, 0.1f, 0.04f}},
                        {2.75f, {0.15f, 0.1f, 0.04f}}, {3.25f, {0.9f, 0.8f, 0.3f}}, {4.75f, {0.9f, 0.8f, 0.3f}},
                        {5.25f, {0.15f, 0.1f, 0.04f}}, {6.75f, {0.15f, 0.1f, 0.04f}}, {7.25f, {0.9f, 0.8f, 0.3f}}});
    tower->AttachChild(lamp);
    TsgTriMesh* sea = surface("Calm Sea", 0.0f, -SEA_NEAR_HALF, SEA_NEAR_HALF, -SEA_FAR_HALF, SEA_FAR_HALF, SEA_NEAR,
                              SEA_FAR, SEA_BLUE, 9.0f);
    sea->SetRenderState(show::material(SEA_BLUE, SKY_IN_SEA));
    show::wear_picture(sea, RIPPLE_WATER, true);

    // The boat is hauled out on the pier's end, its keel on the planks,
    // where the sun lays its shadow.
    // The harbour's boat, a size smaller, its canvas lit by the sun behind
    // the camera.
    constexpr float BOAT_SIZE = 0.8f;
    TsgNode* boat = show::sailing_boat("Moored Boat", sun->GetDirection() * -1.0f, nullptr);
    boat->SetLocalTranslate({-2.5f, PIER_TOP - show::SAILING_HULL.keel * BOAT_SIZE, -2});
    boat->SetLocalScale({BOAT_SIZE, BOAT_SIZE, BOAT_SIZE});
    TsgTriMesh* pier = surface("Pier Deck", PIER_TOP, -6, 1, -6, 1, 0, -4, {0.45f, 0.32f, 0.22f});
    auto* shadow = new TsgPlanarShadow(boat, pier, sun);
    shadow->SetName("Boat Shadow");
    shadow->AttachChild(boat);
    shadow->AttachChild(pier);
    // All that stands in the water or on the pier is mirrored in it.
    auto* harbour = show::named(new TsgNode, "Mirrored Harbour");
    harbour->AttachChild(tower);
    harbour->AttachChild(shadow);
    harbour->AttachChild(pier_footing());
    // A dinghy rides at its mooring off the pier's side, bobbing and
    // swinging, clear of the tower's reflection.
    harbour->AttachChild(show::moored_dinghy({-1.0f, 0.05f, 1.8f}));
    auto* reflection = new TsgPlanarReflection(harbour, sea, 0.45f);
    reflection->SetName("Sea Mirror");
    reflection->AttachChild(harbour);
    reflection->AttachChild(sea);
    root->AttachChild(reflection);

    // Ripples over all the water, the mirrored harbour too: lit per pixel by
    // the sun, the light is multiplied twice onto the sea, so that water
    // facing the sun at its height keeps its colour and the slopes darken
    // or brighten it.
    TsgTriMesh* ripples =
        over_the_sea("Ripples", 6.5f, TsgBlendingState::DST_COLOR, TsgBlendingState::SRC_COLOR, 1);
    auto* bump = new TsgBumpMap(ripples, picture_texture("ripples.png", ripple_images), sun, false);
    bump->SetName("Ripple Light");
    bump->AttachChild(ripples);
    // The ripples run in on the breeze, the glint across them.
    show::follow_track(ripples, "Ripples Running", {{0.0f, {0, 0, 0}}, {8.0f, {1.0f, 0, 1.6f}}});
    root->AttachChild(bump);

    // The sun's glint scattered over the water: the first pass's
    // highlights fall away (the water under it stays), the second adds the
    // flecks of the gloss texture lit by the sun.
    TsgTriMesh* strip = over_the_sea("Glint Water", 3.0f, TsgBlendingState::ZERO, TsgBlendingState::ONE, 2);
    strip->SetRenderState(show::material({0.9f, 0.75f, 0.55f}));
    TsgTexture* glint = picture_texture("glint_bands.png", glint_images);
    glint->m_iApplyMode = TsgTexture::MODULATE;
    auto* gloss = new TsgGlossMap(strip, glint, 1);
    gloss->SetName("Glint");
    gloss->AttachChild(strip);
    show::follow_track(strip, "Glint Running", {{0.0f, {0, 0, 0}}, {8.0f, {-0.9f, 0, 1.2f}}});
    root->AttachChild(gloss);

    // On the horizon the haze stands up off the sea in the sky's colour
    // there as the night comes down, thinning upwards, and the far sea
    // fades into it over many rows: the sea ends in no line. Only the sea
    // lies far enough off to take the haze; the ripples fade to the grey
    // their doubled light leaves the sea as it is, the glint to nothing.
    const std::vector<std::pair<float, TsgColorRGB>> horizon(std::begin(HORIZON_SKY), std::end(HORIZON_SKY));
    sea->SetRenderState(far_haze("Sea Haze", horizon));
    ripples->SetRenderState(far_haze("Ripple Haze", {{0.0f, {0.707f, 0.707f, 0.707f}}}));
    strip->SetRenderState(far_haze("Glint Haze", {{0.0f, {0, 0, 0}}}));
    TsgMaterialState* tint = show::named(show::material({0, 0, 0}, HORIZON_SKY[0].second), "Haze Tint");
    show::colour_track(tint, "Haze Tint Colour", show::MATERIAL_EMISSIVE_ID, horizon);
    root->AttachChild(show::haze_ring("Horizon Haze", show::HAZE_FADE_PICTURE, show::HAZE_FADE_ROWS, HAZE_RADIUS,
                                      -HAZE_HEIGHT / 7.0f, HAZE_HEIGHT, tint));

    // Drifting slowly in along the pier and sinking towards the water over
    // the shot, the tower and its reflection kept whole in the frame, and
    // the boat on the pier with its ensign to the last.
    const TsgVector3f from(-0.6f, 3.3f, 9.6f);
    const TsgVector3f to(0.5f, 2.6f, 7.4f);
    TsgCameraNode* eye = show::camera("Mirror View", from, 0.0f, 0.2f, 55.0f);
    eye->GetCamera()->SetFrustum(0.5f, FAR_CLIP, -0.5f, 0.5f, 0.5f, -0.5f);
    eye->GetCamera()->SetClipRange(0.5f, FAR_CLIP);
    show::follow_track(eye, "Mirror Drift", {{0.0f, from}, {8.0f, to}});
    root->AttachChild(eye);
    return root;
}

}  // namespace

void build_krt_mirror_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    // The pictures join the document first: the scene's images look them up
    // when it is added.
    auto* ripples_importer = new PngImporterC();
    ripples_importer->set_file("ripples.png", write_png(ripple_normals()));
    FileHandleC* ripples = document.files.add_importable(ripples_importer, 0);
    auto* glint_importer = new PngImporterC();
    glint_importer->set_file("glint_bands.png", write_png(glint_flecks()));
    FileHandleC* glint = document.files.add_importable(glint_importer, 0);
    auto* water_importer = new PngImporterC();
    water_importer->set_file(RIPPLE_WATER, write_png(ripple_water()));
    document.files.add_importable(water_importer, 0);
    std::vector<TsgImage*> ripple_images;
    std::vector<TsgImage*> glint_images;
    FileHandleC* file = add_krt_scene(document, "mirror.krt", mirror_sea(ripple_images, glint_images));
    KrtPlayerEffectC* effect = add_krt_place(main, KRT_MIRROR, "Mirror", file);

    // The link exposed every image's "Image" parameter; each names its picture.
    const std::pair<std::vector<TsgImage*>*, FileHandleC*> bindings[] = {{&ripple_images, ripples},
                                                                           {&glint_images, glint}};
    for (const auto& [images, picture] : bindings) {
        for (TsgImage* image : *images) {
            if (auto* param = static_cast<FileParameterC*>(effect->scene_params()->find_exposed_track(image->GetId(), 0)))
                param->set_value(0, picture);
        }
    }
}
