#include "content/harbour_flag.h"

#include <cmath>
#include <vector>

#include "content/kiro_kinds.h"
#include "content/scene_helpers.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_math.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_node.h"

namespace {

constexpr int COLUMNS = 9;  // along the fly
constexpr int ROWS = 5;     // up the hoist
constexpr float FLY = 1.1f;
constexpr float HOIST = 0.65f;

// The flag's points for u along the fly and v up the hoist (both 0 to 1),
// the hoist's top at the origin.
template <class Shape>
TsgSmartVector3fDataContainer* points(Shape shape)
{
    auto* p = new TsgSmartVector3fDataContainer(COLUMNS * ROWS);
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            const float u = static_cast<float>(c) / (COLUMNS - 1);
            const float v = static_cast<float>(r) / (ROWS - 1);
            p->GetArray()[static_cast<std::size_t>(r * COLUMNS + c)] = shape(u, v);
        }
    }
    return p;
}

// Out in the wind, a ripple running along the fly (`phase` in radians).
TsgSmartVector3fDataContainer* streaming(float phase)
{
    return points([phase](float u, float v) {
        return TsgVector3f(FLY * u, HOIST * (v - 1.0f), 0.14f * u * std::sin(2.0f * TsgMath::PI * u + phase));
    });
}

// Without wind: the fly falls along the pole, folded.
TsgSmartVector3fDataContainer* limp()
{
    return points([](float u, float v) {
        const float down = FLY * u * 0.95f;
        return TsgVector3f(0.08f + 0.25f * FLY * u, HOIST * (v - 1.0f) - down, 0.1f * std::sin(3.0f * TsgMath::PI * u));
    });
}

TsgTriMesh* shape(TsgSmartVector3fDataContainer* at, TsgSmartIntDataContainer* indices)
{
    return new TsgTriMesh(COLUMNS * ROWS, at, nullptr, nullptr, nullptr, 2 * (COLUMNS - 1) * (ROWS - 1), indices,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TsgNode* show::harbour_flag(const TsgVector3f& foot)
{
    constexpr float HEIGHT = 2.0f;
    auto* pole = named(new TsgNode, "Flagpole");
    pole->SetLocalTranslate(foot);
    pole->AttachChild(box("Pole", {0, HEIGHT / 2, 0}, {0.04f, HEIGHT / 2, 0.04f}, {0.85f, 0.82f, 0.75f}));

    auto* indices = new TsgSmartIntDataContainer(6 * (COLUMNS - 1) * (ROWS - 1));
    auto* groups = new TsgSmartIntDataContainer(2 * (COLUMNS - 1) * (ROWS - 1));
    std::size_t i = 0;
    for (int r = 0; r + 1 < ROWS; ++r) {
        for (int c = 0; c + 1 < COLUMNS; ++c) {
            const int a = r * COLUMNS + c;
            for (int k : {a, a + 1, a + COLUMNS + 1, a, a + COLUMNS + 1, a + COLUMNS})
                indices->GetArray()[i++] = k;
        }
    }
    // One smoothing group: the cloth's normals follow its folds.
    for (auto& g : groups->GetArray())
        g = 1;
    const std::vector<TsgTriMesh*> shapes = {shape(limp(), indices), shape(streaming(0.0f), indices),
                                             shape(streaming(TsgMath::PI), indices)};
    // The drawn mesh has its own points: the morph writes them.
    auto* flag = named(new TsgTriMesh(COLUMNS * ROWS, streaming(0.0f), new TsgSmartVector3fDataContainer(COLUMNS * ROWS),
                                      nullptr, nullptr, 2 * (COLUMNS - 1) * (ROWS - 1), indices, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, groups),
                       "Flag");
    flag->RecomputeModelNormals();
    flag->AttachEffect(new TsgEffectModel);
    flag->SetRenderState(material({0.85f, 0.12f, 0.10f}, {0.30f, 0.05f, 0.04f}));
    auto* both_sides = new TsgCullState;
    both_sides->SetEnabled(false);
    flag->SetRenderState(both_sides);
    flag->SetLocalTranslate({0.04f, HEIGHT, 0});
    // A gust every four seconds: it lifts the flag in a second, ripples it
    // on the beat and lets it fall again.
    MorphKeys wind;
    for (int cycle = 0; cycle < 4; ++cycle) {
        const float t = 4.0f * static_cast<float>(cycle);
        for (const auto& [at, target] : MorphKeys{{0, 0}, {1, 1}, {1.5f, 2}, {2, 1}, {2.5f, 2}, {3, 1}})
            wind.push_back({t + at, target});
    }
    wind.push_back({16.0f, 0});
    morph_track(flag, "Wind", shapes, wind);
    pole->AttachChild(flag);
    return pole;
}
