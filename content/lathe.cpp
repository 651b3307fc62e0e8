/*
 * Builds a lit mesh by sweeping a profile of rings round a vertical axis. Vertices are placed
 * first, then each face adds its normal to its corners, then the seam's two columns are joined and
 * the sums brought to unit length. That order matters: the faces read finished positions and add
 * to normals that start at zero.
 */
#include "content/lathe.h"

#include <cmath>

#include "content/scene_helpers.h"
#include "engine/math/tsg_math.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/opengl/tsg_effect_model.h"

TsgTriMesh* show::lathe(const char* name, const TsgVector3f& centre, const std::vector<RingS>& profile, int sides,
                        const TsgColorRGB& colour, const TsgColorRGB& glow,
                        const std::function<float(int, float)>& bulge)
{
    const int rings = static_cast<int>(profile.size());
    // One column more than the sides: the seam's texture-free copy, its
    // normal shared with the first column.
    const int columns = sides + 1;
    const int count = rings * columns;
    auto* vertices = new TsgSmartVector3fDataContainer(count);
    auto* normals = new TsgSmartVector3fDataContainer(count);
    // Two triangles for each side between neighbouring rings: 3 rings of 8 sides take 27 vertices
    // and 96 indices. No caps are added, so an end closes only if its ring's radius is zero.
    auto* indices = new TsgSmartIntDataContainer(6 * (rings - 1) * sides);
    std::vector<TsgVector3f>& v = vertices->GetArray();
    std::vector<TsgVector3f>& n = normals->GetArray();
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < columns; ++j) {
            // Wrapping gives the seam column the first column's exact angle, so rounding opens no
            // crack.
            const int side = j % sides;
            const float angle = 2.0f * TsgMath::PI * static_cast<float>(side) / static_cast<float>(sides);
            const float r = profile[static_cast<std::size_t>(i)].radius * (bulge ? bulge(i, angle) : 1.0f);
            v[static_cast<std::size_t>(i * columns + j)] = {centre.x + r * std::cos(angle), centre.y + profile[static_cast<std::size_t>(i)].height,
                                  centre.z + r * std::sin(angle)};
            n[static_cast<std::size_t>(i * columns + j)] = {0, 0, 0};
        }
    }
    std::vector<int>& index = indices->GetArray();
    int k = 0;
    const auto face = [&](int a, int b, int c) {
        const auto at = [](int i) { return static_cast<std::size_t>(i); };
        // Left at full length, twice the triangle's area, so larger faces weigh more in the
        // smoothed normal.
        const TsgVector3f normal = (v[at(b)] - v[at(a)]).Cross(v[at(c)] - v[at(a)]);
        for (int corner : {a, b, c}) {
            n[at(corner)] += normal;
            index[at(k++)] = corner;
        }
    };
    for (int i = 0; i + 1 < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            const int here = i * columns + j;
            const int up = here + columns;
            // Wound to face outwards as long as the rings rise; a falling profile would turn the
            // faces inwards.
            face(here, up, here + 1);
            face(here + 1, up, up + 1);
        }
    }
    for (int i = 0; i < rings; ++i) {
        TsgVector3f& first = n[static_cast<std::size_t>(i * columns)];
        TsgVector3f& seam = n[static_cast<std::size_t>(i * columns + sides)];
        first += seam;
        seam = first;
    }
    for (TsgVector3f& normal : n) {
        // A vertex that no face with any area touches, as with a single ring, has a zero sum and
        // points up instead.
        if (normal.Length() > 0.0f)
            normal.Normalize();
        else
            normal = {0, 1, 0};
    }
    auto* mesh = new TsgTriMesh(count, vertices, normals, nullptr, nullptr, 2 * (rings - 1) * sides, indices, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(material(colour, glow));
    return named(mesh, name);
}
