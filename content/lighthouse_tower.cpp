/*
 * Makes a tower node from two tapering tubes, the stone shaft and a slightly wider band. Both come
 * from one mesh builder, which lays out a low ring, a high ring and a centre point for the lid,
 * then indexes them into wall and lid. The band's radii follow the shaft's taper, so the two
 * surfaces stay parallel.
 */
#include "content/lighthouse_tower.h"

#include <cmath>
#include <vector>

#include "content/harbour_pictures.h"
#include "content/scene_helpers.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_math.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_node.h"

namespace {

constexpr int SIDES = 20;

// A tapering tube from (`low`, `low_radius`) to (`high`, `high_radius`),
// closed at the top, its normals leaning out by the taper so that it shades
// round. The stone repeats four times round it and once a unit up it.
TsgTriMesh* shaft(const char* name, float low, float high, float low_radius, float high_radius,
                  const TsgColorRGB& colour)
{
    // The extra column stands where the first does but carries texture coordinate 4 instead of 0;
    // with a shared vertex the last side would run the picture backwards. Vertices 0 to 20 are the
    // low ring, 21 to 41 the high one, 42 the lid's centre.
    const int ring = SIDES + 1;
    const int count = 2 * ring + 1;
    auto* vertices = new TsgSmartVector3fDataContainer(count);
    auto* normals = new TsgSmartVector3fDataContainer(count);
    auto* texels = new TsgSmartVector2fDataContainer(count);
    // Narrowing from 1.0 to 0.8 over 4 units gives 0.05. `high` must differ from `low`, or this
    // divides by zero.
    const float lean = (low_radius - high_radius) / (high - low);
    for (int s = 0; s < ring; ++s) {
        const float a = 2.0f * TsgMath::PI * static_cast<float>(s) / SIDES;
        const float c = std::cos(a), d = std::sin(a);
        TsgVector3f n(c, lean, d);
        n.Normalize();
        for (int end = 0; end < 2; ++end) {
            const int i = s + ring * end;
            const float r = end == 0 ? low_radius : high_radius;
            const float y = end == 0 ? low : high;
            vertices->GetArray()[i] = TsgVector3f(r * c, y, r * d);
            normals->GetArray()[i] = n;
            // The height itself is used, not the distance from `low`, so the picture on the band
            // lines up with the shaft's.
            texels->GetArray()[i] = TsgVector2f(4.0f * static_cast<float>(s) / SIDES, y);
        }
    }
    // The top's centre.
    vertices->GetArray()[2 * ring] = TsgVector3f(0, high, 0);
    normals->GetArray()[2 * ring] = TsgVector3f(0, 1, 0);
    texels->GetArray()[2 * ring] = TsgVector2f(0, high);
    std::vector<int> order;
    for (int s = 0; s < SIDES; ++s) {
        // Counter-clockwise seen from outside.
        for (int k : {s, s + ring, s + 1, s + 1, s + ring, s + ring + 1})
            order.push_back(k);
        // The lid shares the wall's rim vertices, so its normals turn from outward at the rim to
        // straight up at the centre.
        for (int k : {2 * ring, s + ring + 1, s + ring})
            order.push_back(k);
    }
    auto* indices = new TsgSmartIntDataContainer(static_cast<int>(order.size()));
    for (std::size_t k = 0; k < order.size(); ++k)
        indices->GetArray()[k] = order[k];
    auto* mesh = new TsgTriMesh(count, vertices, normals, nullptr, texels, static_cast<int>(order.size()) / 3,
                                indices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(show::material(colour));
    show::named(mesh, name);
    show::wear_picture(mesh, show::TOWER_STONE_PICTURE, true);
    return mesh;
}

}  // namespace

TsgNode* show::lighthouse_tower(const char* name, const TowerShapeS& t)
{
    auto* tower = named(new TsgNode, name);
    tower->AttachChild(shaft("Tower", t.foot, t.top, t.foot_radius, t.top_radius, {0.95f, 0.93f, 0.90f}));
    // The band stands a little proud of the stone.
    const auto radius_at = [&t](float y) {
        // Halfway up a shaft going from 1.0 to 0.8 this gives 0.9 + 0.03 = 0.93; without the
        // offset both surfaces would fight for the same depth.
        return t.foot_radius + (t.top_radius - t.foot_radius) * (y - t.foot) / (t.top - t.foot) + 0.03f;
    };
    tower->AttachChild(shaft("Band", t.band_low, t.band_high, radius_at(t.band_low), radius_at(t.band_high),
                             {0.82f, 0.16f, 0.12f}));
    return tower;
}
