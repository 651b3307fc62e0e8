#include "content/terrain_show.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_directional_light.h"
#include "engine/core/tsg_math.h"
#include "engine/core/tsg_quaternionf.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_player_effect.h"

namespace {

constexpr float SPACING = 1.0f;
constexpr float LOW = -3.0f;
constexpr float HIGH = 25.0f;

float smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Height over the water at (x, y) of the pages' plane: the sea floor south
// of a winding shore line, a cliff along it and rolling hills behind.
float coastHeight(float x, float y)
{
    const float shore = 5.0f * std::sin(0.15f * x) + 2.5f * std::sin(0.41f * x + 1.3f);
    const float d = y - shore;
    if (d < 0.0f)
        return -2.5f + std::exp(0.4f * d);
    const float cliff = 13.0f * smoothstep(0.0f, 2.5f, d);
    const float hills = 7.0f * (1.0f - std::exp(-d / 10.0f)) * (0.6f + 0.4f * std::sin(0.23f * x) * std::cos(0.17f * y));
    const float rough = 0.4f * std::sin(0.9f * x + 0.5f * y) * smoothstep(0.0f, 6.0f, d);
    return cliff + hills + rough;
}

TsgTerrainPage* page(int column, int row, TsgMaterialState* rock)
{
    const float width = static_cast<float>(COAST_SIZE - 1) * SPACING;
    const float x0 = (static_cast<float>(column) - 0.5f * COAST_PAGES) * width;
    const float y0 = (static_cast<float>(row) - 0.5f * COAST_PAGES) * width;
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
    return p;
}

}  // namespace

TsgNode* show::coast()
{
    auto* root = new TsgNode;
    root->SetName("Coast");
    root->SetRenderState(
        lights({sunlight("Low Sun", {0.5f, -0.6f, -0.6f}, {1.0f, 0.62f, 0.42f}, {0.24f, 0.16f, 0.26f})}));
    // The far cliffs fade into the evening haze.
    auto* haze = new TsgFogState;
    haze->SetEnabled(true);
    haze->SetDensityFunction(TsgFogState::LINEAR);
    haze->SetStart(25.0f);
    haze->SetEnd(95.0f);
    haze->SetColor({0.55f, 0.32f, 0.42f});
    root->SetRenderState(haze);

    auto* rock = new TsgMaterialState;
    // The pages carry no normals: the rock glows by itself and the haze
    // shapes it by distance.
    rock->SetEmissive({0.42f, 0.28f, 0.20f});
    rock->SetAmbient({0.20f, 0.16f, 0.14f});
    rock->SetDiffuse({0.12f, 0.10f, 0.08f});
    rock->SetSpecular({0, 0, 0});
    rock->SetAlpha(1.0f);
    auto* land = new TsgNode;
    land->SetName("Land");
    for (int row = 0; row < COAST_PAGES; ++row) {
        for (int column = 0; column < COAST_PAGES; ++column)
            land->AttachChild(page(column, row, rock));
    }
    root->AttachChild(land);
    root->AttachChild(box("Water", {0, -0.6f, 0}, {60, 0.5f, 60}, {0.10f, 0.22f, 0.32f}, {0.04f, 0.08f, 0.12f}));

    TsgCameraNode* eye = camera("Along The Shore", {-22, 18, 30}, 0.0f, 0.3f, 55.0f);
    follow_track(eye, "Along The Shore", {{0.0f, {-22, 18, 30}}, {6.0f, {0, 15, 24}}, {12.0f, {22, 18, 30}}});
    root->AttachChild(eye);
    return root;
}

void build_terrain_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    FileHandleC* file = add_krt_scene(document, "coast.krt", coast());
    // Mirrored, the flight runs from the east along the shore, towards the
    // headland of the next shot.
    set_picture_scale(add_krt_place(main, KRT_COAST, "Coast", file), -1.0f, 1.0f);
}
