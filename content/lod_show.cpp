#include "content/lod_show.h"

#include "content/evening_sea.h"
#include "content/haze_ring.h"
#include "content/scene_helpers.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_player_effect.h"

namespace {

constexpr int GRID = 17;
constexpr float SIDE = 8.0f;
constexpr int ROCK_TRIANGLES = 2 * (GRID - 1) * (GRID - 1);
// The grid's border is never collapsed, so the late collapses take the
// hill's own vertices and flatten its top. The coarser copies stop where
// the collapses have taken the flat foot under the sea and little of the
// hill: at the distances they change, the summit and the outline stay put.
constexpr float MIDDLE_COARSENESS = 0.25f;
constexpr float FAR_COARSENESS = 0.4f;
// The sea's surface: the rock's waterline lies inside its grid all round.
constexpr float WATER = 0.35f;
// How far the sea and the camera reach: past the haze, so the sea meets the
// sky at the horizon rather than at an edge.
constexpr float REACH = 500.0f;
// The evening haze, the sky's colour over the horizon; its ring stands
// past where the haze is whole, inside the camera's reach, as high as a
// few dozen rows of the frame.
constexpr TsgColorRGB HAZE = {0.42f, 0.22f, 0.44f};
constexpr float HAZE_RADIUS = 380.0f;
constexpr float HAZE_HEIGHT = 18.0f;
// The camera stays low over the water, tilted down by PITCH, so the
// horizon lies a little above the middle of the frame and the rock's
// summit rises over it, near and far.
constexpr float PITCH = 0.05f;
constexpr float eye_height(float distance)
{
    return WATER + 0.6f + 0.04f * distance;
}

// The way to the sun from the headland: 0.098 rad right of the camera's
// heading, 0.06 over the horizon.
const TsgVector3f TOWARDS_SUN = {std::sin(0.098f) * std::cos(0.06f), std::sin(0.06f),
                                 -std::cos(0.098f) * std::cos(0.06f)};

// Height of the rock over the sea: a round hill with a cliff face towards
// the camera, roughened a little.
float rockHeight(float x, float z)
{
    const float r2 = (x * x + z * z) / 9.0f;
    const float fHill = 3.0f * std::exp(-r2);
    const float fRough = 0.25f * std::sin(2.3f * x) * std::cos(1.7f * z);
    return fHill + fRough * std::exp(-0.5f * r2) - 0.5f;
}

// The rock's grid, its arrays reordered for the collapses and its records
// computed once; every copy of the rock shares what does not change with
// the level and keeps an index array of its own.
struct RockS {
    TsgSmartPointer<TsgSmartVector3fDataContainer> vertices = new TsgSmartVector3fDataContainer;
    TsgSmartPointer<TsgSmartVector3fDataContainer> normals = new TsgSmartVector3fDataContainer;
    std::vector<std::int32_t> indices;
    std::vector<TsgClodCollapseRecord> records;
};

RockS rock_grid()
{
    RockS rock;
    auto* indices = new TsgSmartIntDataContainer;
    const float step = SIDE / static_cast<float>(GRID - 1);
    for (int r = 0; r < GRID; ++r) {
        for (int c = 0; c < GRID; ++c) {
            const float x = -0.5f * SIDE + step * static_cast<float>(c);
            const float z = -0.5f * SIDE + step * static_cast<float>(r);
            rock.vertices->GetArray().push_back({x, rockHeight(x, z), z});
            const float e = 0.01f;
            TsgVector3f n(rockHeight(x - e, z) - rockHeight(x + e, z), 2.0f * e,
                          rockHeight(x, z - e) - rockHeight(x, z + e));
            n.Normalize();
            rock.normals->GetArray().push_back(n);
        }
    }
    // Counter-clockwise seen from above (+y).
    for (int r = 0; r + 1 < GRID; ++r) {
        for (int c = 0; c + 1 < GRID; ++c) {
            const int i = c + GRID * r;
            indices->GetArray().insert(indices->GetArray().end(), {i, i + GRID + 1, i + 1, i, i + GRID, i + GRID + 1});
        }
    }
    // Building the mesh reorders the arrays and computes the records.
    TsgSmartPointer<TsgClodMesh> spBuilt = new TsgClodMesh(GRID * GRID, rock.vertices.Get(), rock.normals.Get(),
                                                           nullptr, nullptr, ROCK_TRIANGLES, indices);
    rock.indices = indices->GetArray();
    rock.records = spBuilt->GetRecords();
    return rock;
}

// One copy of the rock, stored to show the given fraction of its collapses.
TsgClodMesh* rock(const RockS& grid, const char* name, float fCoarseness)
{
    auto* indices = new TsgSmartIntDataContainer;
    indices->GetArray() = grid.indices;
    auto* mesh = new TsgClodMesh(GRID * GRID, grid.vertices.Get(), grid.normals.Get(), nullptr, nullptr,
                                 ROCK_TRIANGLES, indices, grid.records);
    mesh->SetTargetRecord(static_cast<std::int32_t>(fCoarseness * static_cast<float>(mesh->GetRecordQuantity() - 1)));
    mesh->SetName(name);
    mesh->AttachEffect(new TsgEffectModel);
    auto* stone = new TsgMaterialState;
    stone->SetEmissive({0, 0, 0});
    stone->SetAmbient({0.16f, 0.13f, 0.14f});
    stone->SetDiffuse({0.55f, 0.45f, 0.40f});
    stone->SetSpecular({0, 0, 0});
    stone->SetAlpha(1.0f);
    mesh->SetRenderState(stone);
    return mesh;
}

}  // namespace

TsgNode* show::headland()
{
    auto* root = new TsgNode;
    root->SetName("Headland");
    // The sun sets behind the rock, a little right of it and just over the
    // horizon, where the sky's pictures show it from this camera: the rock
    // stands against its light, the summit rimmed by it. The dusk's sky
    // overhead fills the face towards the camera, far weaker.
    root->SetRenderState(lights({sunlight("Low Sun", TOWARDS_SUN * -1.0f, {1.0f, 0.6f, 0.4f}, {0.2f, 0.14f, 0.24f}),
                                 sunlight("Dusk Sky", {0.0f, -0.8f, -0.6f}, {0.26f, 0.19f, 0.32f}, {0, 0, 0})}));
    root->SetRenderState(depth_tested());

    auto* levels = new TsgDlodNode(3, 1);
    levels->SetName("Rock Levels");
    const RockS grid = rock_grid();
    levels->SetChild(0, rock(grid, "Rock Near", 0.0f));
    levels->SetChild(1, rock(grid, "Rock Middle", MIDDLE_COARSENESS));
    levels->SetChild(2, rock(grid, "Rock Far", FAR_COARSENESS));
    levels->SetRange(0, 0.0f, HEADLAND_NEAR);
    levels->SetRange(1, HEADLAND_NEAR, HEADLAND_MIDDLE);
    levels->SetRange(2, HEADLAND_MIDDLE, 1000.0f);
    root->AttachChild(levels);
    // The sea the rock stands in: its foot goes under the surface, which
    // fades into the evening haze towards the horizon. It ends just behind
    // the camera's farthest place: the haze takes its depth at the corners,
    // and corners far behind the eye would haze the water near it.
    // Its swell rolls in past the rock as the harbour's does, so the sea
    // keeps moving while the camera stands far off.
    // A slate sea as the mirror's after the cut, the sky's colours on its slopes.
    root->AttachChild(evening_sea("Sea", {{0, WATER, 10}, 24.0f, 32, REACH, 6, {0.3f, 0.55f, 0.75f},
                                          {0.04f, 0.08f, 0.14f}, {0, 0, -3}, {0, 0, 3}, 10.0f}));
    auto* haze = new TsgFogState;
    haze->SetEnabled(true);
    // It thickens with the square of the distance, so the near sea keeps
    // its colour and the far sea, crowded into the rows under the horizon,
    // turns to the haze over many of them, whole before the ring of haze.
    haze->SetDensityFunction(TsgFogState::EXPSQR);
    // Per pixel: the sea's few vertices lie far off, past the haze's end.
    haze->SetApplyFunction(TsgFogState::PIXEL);
    haze->SetDensity(1.0f / 80.0f);
    haze->SetColor(HAZE);
    root->SetRenderState(haze);
    // On the horizon the haze stands up off the sea, whole where the sea
    // has faded into it and thinning into the sky over many rows, so that
    // the sea ends in no line and the sun sinks into it.
    root->AttachChild(haze_ring("Horizon Haze", HAZE_FADE_PICTURE, HAZE_FADE_ROWS, HAZE_RADIUS,
                                WATER - HAZE_HEIGHT / 7.0f, WATER + HAZE_HEIGHT, material({0, 0, 0}, HAZE)));

    const TsgVector3f near(0, eye_height(10.0f), 10.0f);
    const TsgVector3f far(0, eye_height(30.0f), 30.0f);
    TsgCameraNode* eye = camera("Pull Back", near, 0.0f, PITCH, 50.0f);
    eye->GetCamera()->SetFrustum(0.5f, REACH, -0.5f, 0.5f, 0.5f, -0.5f);
    eye->GetCamera()->SetClipRange(0.5f, REACH);
    follow_track(eye, "Pull Back", {{0.0f, near}, {5.0f, far}, {10.0f, near}});
    root->AttachChild(eye);
    return root;
}

void build_lod_show(ShowDocumentC& document, SceneC& main)
{
    using namespace show;
    FileHandleC* file = add_krt_scene(document, "headland.krt", headland());
    add_krt_place(main, KRT_HEADLAND, "Headland", file);
}
