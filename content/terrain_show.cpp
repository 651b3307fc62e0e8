#include "content/terrain_show.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "content/evening_sea.h"
#include "content/kiro_kinds.h"
#include "content/picture_effects.h"
#include "content/picture_writer.h"
#include "content/scene_helpers.h"
#include "engine/animation/tsg_quaternion_kiro_controller.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/math/tsg_math.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "plugins/images/png_importer.h"
#include "plugins/krt/krt_player_effect.h"

namespace {

constexpr float SPACING = 2.0f;
constexpr float LOW = -3.0f;
constexpr float HIGH = 25.0f;
// The water's surface, and how far it and the camera reach: past the haze,
// so the sea meets the sky at the horizon rather than at an edge.
constexpr float WATER = -0.1f;
constexpr float REACH = 500.0f;
// How much larger the coast's swell is than the harbour's: seen from high
// over the island, the harbour's would crowd into a few pixels.
constexpr float SWELL_SCALE = 3.0f;

// The sky's colour just over the coast's horizon, seconds into the shot.
const std::pair<float, TsgColorRGB> HORIZON_SKY[] = {
    {0.0f, {0.416f, 0.216f, 0.451f}},
    {2.0f, {0.408f, 0.216f, 0.439f}},
    {4.0f, {0.392f, 0.204f, 0.435f}},
    {6.0f, {0.373f, 0.200f, 0.416f}},
    {8.0f, {0.349f, 0.188f, 0.400f}},
    {10.0f, {0.322f, 0.176f, 0.380f}},
    {12.0f, {0.294f, 0.161f, 0.361f}},
};

// The haze begins past the nearest land and is whole this far off, for
// the land and for the water.
constexpr float HAZE_START = 50.0f;
constexpr float LAND_HAZE_END = 260.0f;
constexpr float WATER_HAZE_END = 170.0f;

// A haze deepening evenly from HAZE_START to `end`, worked out per pixel
// (the sea's few vertices lie far off, past its end). It takes the sky's
// colour just over the horizon as the night comes down it, so the far sea
// melts into the sky without a line.
TsgFogState* evening_haze(const char* name, float end)
{
    auto* haze = show::named(new TsgFogState, name);
    haze->SetEnabled(true);
    haze->SetDensityFunction(TsgFogState::LINEAR);
    haze->SetApplyFunction(TsgFogState::PIXEL);
    haze->SetStart(HAZE_START);
    haze->SetEnd(end);
    haze->SetColor(HORIZON_SKY[0].second);
    show::colour_track(haze, "Haze Colour", show::FOG_COLOR_ID, {std::begin(HORIZON_SKY), std::end(HORIZON_SKY)});
    return haze;
}

float smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The sea floor's depth far off the shore, under every edge of the pages.
constexpr float SEA_FLOOR = -2.5f;

// The island's middle lies on x = 0, at this z of the scene (the pages' y
// is the scene's -z).
constexpr float ISLAND_Z = -18.0f;

// Height at (x, y) of the pages' plane: an island of cliffs and rolling
// hills behind a winding shore, the sea floor all round it, so that every
// edge of the pages lies under the water.
float coastHeight(float x, float y)
{
    const float dy = y + ISLAND_Z;
    const float angle = std::atan2(dy, x);
    const float radius = 34.0f + 5.0f * std::sin(3.0f * angle + 0.4f) + 2.5f * std::sin(7.0f * angle + 1.3f);
    const float d = radius - std::sqrt(x * x + dy * dy);
    // Off the shore the ground falls away smoothly through the water's
    // level to the sea floor, as steeply as the land rises from it: the
    // water cuts the pages' triangles along a smooth line, where a step
    // at the shore would cut it along their edges into teeth.
    if (d < 0.0f)
        return SEA_FLOOR * (1.0f - std::exp(0.24f * d));
    const float cliff = 5.0f * smoothstep(0.5f, 5.0f, d);
    const float hills = 11.0f * (1.0f - std::exp(-d / 12.0f)) * (0.6f + 0.4f * std::sin(0.11f * x) * std::cos(0.09f * y));
    const float rough = 0.6f * std::sin(0.45f * x + 0.25f * y) * smoothstep(0.0f, 8.0f, d);
    return cliff + hills + rough;
}

// The low sun's light, towards it, in the pages' frame (z up, y inland):
// the scene's sun shines along (0.5, -0.6, -0.6), and the pages' y is the
// scene's -z.
const TsgVector3f TOWARDS_SUN = [] {
    TsgVector3f v(-0.5f, -0.6f, 0.6f);
    v.Normalize();
    return v;
}();

// The ground's normal at (x, y), its slope taken `e` to either side.
TsgVector3f slope_normal(float x, float y, float e)
{
    TsgVector3f n(coastHeight(x - e, y) - coastHeight(x + e, y), coastHeight(x, y - e) - coastHeight(x, y + e), 2.0f * e);
    n.Normalize();
    return n;
}

// Where page (column, row) starts in the pages' plane.
float page_origin(int index)
{
    const float width = static_cast<float>(COAST_SIZE - 1) * SPACING;
    return (static_cast<float>(index) - 0.5f * COAST_PAGES) * width;
}

std::string page_picture(int column, int row)
{
    return "coast_" + std::to_string(column + COAST_PAGES * row) + ".png";
}

TsgColorRGB mix(const TsgColorRGB& a, const TsgColorRGB& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Where texel `i` of a page's picture samples the ground, in page widths
// from the page's start. The pictures wrap, so a page's edge blends its
// last texels with its first: the texels along a page's outer edge, under
// the water, carry the ground just over its inner edge instead, and both
// sides of every seam between two pages blend the same texels at every
// mipmap level.
constexpr int SIDE = 128;
constexpr int WRAPPED = 16;
float texel_place(int i, int index)
{
    const float place = (static_cast<float>(i) + 0.5f) / SIDE;
    if (COAST_PAGES > 1 && index == 0 && i < WRAPPED)
        return place + 1.0f;
    if (COAST_PAGES > 1 && index == COAST_PAGES - 1 && i >= SIDE - WRAPPED)
        return place - 1.0f;
    return place;
}

TsgTerrainPage* page(int column, int row, TsgMaterialState* rock)
{
    const float x0 = page_origin(column);
    const float y0 = page_origin(row);
    std::vector<std::uint16_t> heights(static_cast<std::size_t>(COAST_SIZE * COAST_SIZE));
    for (int r = 0; r < COAST_SIZE; ++r) {
        for (int c = 0; c < COAST_SIZE; ++c) {
            const float h = coastHeight(x0 + SPACING * static_cast<float>(c), y0 + SPACING * static_cast<float>(r));
            const float unit = std::clamp((h - LOW) / (HIGH - LOW), 0.0f, 1.0f);
            heights[static_cast<std::size_t>(c + COAST_SIZE * r)] = static_cast<std::uint16_t>(std::lround(unit * 65535.0f));
        }
    }
    auto* p = new TsgTerrainPage(COAST_SIZE, std::move(heights), x0, y0, LOW, HIGH, SPACING);
    p->SetName("Coast Page");
    // The pages' height axis is z; the scene's is y, with the land inland
    // towards -z. The turn sits on each page: the pass tests its blocks in
    // the page's local frame.
    TsgQuaternionf upright;
    upright.FromAxisAngle(-TsgMath::HALF_PI, {1, 0, 0});
    p->SetLocalRotate(upright);
    p->AttachEffect(new TsgEffectModel);
    p->SetRenderState(rock);
    // Tiled, so that a page's edge blends with ground, not with black.
    show::wear_picture(p, page_picture(column, row).c_str(), true);
    return p;
}

}  // namespace

// The page's ground as the low sun lights it: the sea floor off the shore,
// sand by the water, grass on the level tops, bare rock where the cliffs
// fall, each shaded by how its slope turns to the sun. The pages carry no
// normals of their own: their light is painted into what they wear. Rows
// from the top: the picture's last row lies along the page's first row of
// samples.
PaintedPictureS show::coast_ground(int column, int row)
{
    PaintedPictureS picture{SIDE, SIDE, 3, std::vector<std::uint8_t>(SIDE * SIDE * 3)};
    const float span = static_cast<float>(COAST_SIZE - 1) * SPACING;
    const TsgColorRGB sand{0.72f, 0.60f, 0.46f};
    const TsgColorRGB grass{0.42f, 0.50f, 0.30f};
    const TsgColorRGB stone{0.58f, 0.50f, 0.46f};
    const TsgColorRGB sea{0.10f, 0.20f, 0.34f};
    for (int j = 0; j < SIDE; ++j) {
        for (int i = 0; i < SIDE; ++i) {
            const float x = page_origin(column) + span * texel_place(i, column);
            const float y = page_origin(row) + span * texel_place(j, row);
            const TsgVector3f n = slope_normal(x, y, 0.5f);
            const float h = coastHeight(x, y);
            // Grass or rock by the slope over a whole cell of the pages:
            // the cliff's edge runs as smoothly as the cells the ground is
            // drawn on, not cut finer than they bend, which strings it
            // into teeth down their faces.
            const float level = std::clamp((slope_normal(x, y, SPACING).z - 0.55f) / 0.35f, 0.0f, 1.0f);
            const TsgColorRGB land = mix(mix(stone, grass, level), sand, 1.0f - smoothstep(0.0f, 2.0f, h));
            // Off the shore the floor shows through the water as the sea.
            const float under = 1.0f - smoothstep(-2.2f, -1.2f, h);
            const TsgColorRGB ground = mix(land, sea, under);
            const float light = (0.35f + 0.85f * std::max(0.0f, n.Dot(TOWARDS_SUN))) * (1.0f - 0.3f * under);
            const float c[3] = {ground.r * light, ground.g * light, ground.b * light};
            std::uint8_t* pixel = &picture.pixels[static_cast<std::size_t>(((SIDE - 1 - j) * SIDE + i) * 3)];
            for (int k = 0; k < 3; ++k)
                pixel[k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
        }
    }
    return picture;
}

TsgNode* show::coast()
{
    auto* root = new TsgNode;
    root->SetName("Coast");
    root->SetRenderState(depth_tested());
    root->SetRenderState(
        lights({sunlight("Low Sun", {0.5f, -0.6f, -0.6f}, {1.0f, 0.62f, 0.42f}, {0.24f, 0.16f, 0.26f})}));
    // The far cliffs fade into the evening haze.
    root->SetRenderState(evening_haze("Evening Haze", LAND_HAZE_END));

    auto* rock = new TsgMaterialState;
    // Without normals every sample takes the same light: the material only
    // warms the painted ground with the evening's colour.
    rock->SetEmissive({0.55f, 0.42f, 0.38f});
    rock->SetAmbient({0.30f, 0.25f, 0.25f});
    rock->SetDiffuse({0.35f, 0.30f, 0.28f});
    rock->SetSpecular({0, 0, 0});
    rock->SetAlpha(1.0f);
    auto* land = new TsgNode;
    land->SetName("Land");
    for (int row = 0; row < COAST_PAGES; ++row) {
        for (int column = 0; column < COAST_PAGES; ++column)
            land->AttachChild(page(column, row, rock));
    }
    root->AttachChild(land);
    // The sea all round the island and out to the haze, the harbour's
    // rolling water grown to the coast's size; the depth test hides the
    // pages' floor and their outer edges under it. It mirrors the dusk's
    // sky across from the sun on its slopes, lit by that sky alone. Its
    // fine square, where the slopes are, spans the water in front of the
    // island: further off they would crowd into stripes a row or two high.
    TsgTriMesh* sea = nullptr;
    root->AttachChild(show::evening_sea("Water", {{0, WATER, 12}, 42.0f, 40, REACH, 6, {0.14f, 0.6f, 0.7f},
                                                  {0.01f, 0.04f, 0.06f}, {0, 0, -9}, {0, 0, 9}, 12.0f, SWELL_SCALE},
                                        &sea));
    // The far water turns to haze sooner than the land: its swell's bands
    // crowd into stripes a row high long before the haze's end.
    sea->SetRenderState(evening_haze("Water Haze", WATER_HAZE_END));
    sea->SetRenderState(
        lights({sunlight("Dusk Sky", {-0.3f, -0.55f, -0.8f}, {0.46f, 0.35f, 0.52f}, {0, 0, 0})}));

    // High over the sea off the island, looking down on its cliffs and the
    // hills behind them with the horizon in the top of the frame, closing
    // in over the bay and climbing off again: the pages near it refine and
    // far ones coarsen as it passes.
    TsgCameraNode* eye = camera("Along The Shore", {-30, 34, 70}, 0.0f, 0.30f, 55.0f);
    eye->GetCamera()->SetFrustum(0.5f, REACH, -0.5f, 0.5f, 0.5f, -0.5f);
    eye->GetCamera()->SetClipRange(0.5f, REACH);
    const std::pair<float, TsgVector3f> flight[] = {{0.0f, {-30, 34, 70}}, {6.0f, {0, 30, 60}}, {12.0f, {30, 34, 70}}};
    follow_track(eye, "Along The Shore", {flight[0], flight[1], flight[2]});
    // It turns to keep the island's middle ahead as it passes, so neither
    // end of the island leaves the frame.
    std::vector<show::KiroKeyS> turn;
    for (const auto& [time, at] : flight) {
        TsgQuaternionf yaw;
        yaw.FromAxisAngle(std::atan2(at.x, at.z - ISLAND_Z), {0, 1, 0});
        TsgQuaternionf tilt;
        tilt.FromAxisAngle(-0.30f, {1, 0, 0});
        const TsgQuaternionf q = yaw * tilt;
        turn.push_back({time, {q.w, q.x, q.y, q.z}});
    }
    show::kiro_track<TsgQuaternionKiroController>(eye, "Facing The Island", show::LOCAL_ROTATE_ID,
                                                   TsgKiroValueShape::Quaternion, turn);
    root->AttachChild(eye);
    return root;
}

void build_terrain_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    // The pages' pictures join the document before the scene that names them.
    for (int row = 0; row < COAST_PAGES; ++row) {
        for (int column = 0; column < COAST_PAGES; ++column)
            pictures::add_picture_file(document, new PngImporterC(), page_picture(column, row).c_str(),
                             write_png(coast_ground(column, row)));
    }
    FileHandleC* file = add_krt_scene(document, "coast.krt", coast());
    // Mirrored, the flight runs from the east along the shore, towards the
    // headland of the next shot.
    set_picture_scale(add_krt_place(main, KRT_COAST, "Coast", file), -1.0f, 1.0f);
}
