#include "content/sea_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/scene_helpers.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_material_state.h"

namespace {

// The grid's lines along one axis, as offsets from the centre: `cells` even
// steps across the square, then on either side `rings` steps growing by
// GROWTH each out to `reach`.
std::vector<float> grid_lines(float half, int cells, float reach, int rings)
{
    constexpr float GROWTH = 3.0f;
    std::vector<float> outer;
    const float whole = (std::pow(GROWTH, static_cast<float>(rings)) - 1.0f) / (GROWTH - 1.0f);
    for (int i = 1; i <= rings; ++i) {
        const float part = (std::pow(GROWTH, static_cast<float>(i)) - 1.0f) / (GROWTH - 1.0f);
        outer.push_back(half + (reach - half) * part / whole);
    }
    std::vector<float> lines;
    for (auto it = outer.rbegin(); it != outer.rend(); ++it)
        lines.push_back(-*it);
    const float step = 2.0f * half / static_cast<float>(cells);
    for (int c = 0; c <= cells; ++c)
        lines.push_back(-half + step * static_cast<float>(c));
    lines.insert(lines.end(), outer.begin(), outer.end());
    return lines;
}

// Where the line lies on the picture, 0.5 at the centre. Across the square
// it runs evenly over the share `inner` of the picture; past it, on into
// the rings, it slows smoothly (no crease, so no line shows) and never
// reaches further than the share `outer`: far away, where the picture's
// coarser copies sample it, the texture's border is never mixed in.
float texel_of(float offset, float half, float inner, float outer)
{
    const float d = std::fabs(offset);
    float share = inner * d / half;
    if (d > half && outer > inner) {
        const float slowing = half * (outer - inner) / inner;
        share = inner + (outer - inner) * (1.0f - std::exp(-(d - half) / slowing));
    }
    return 0.5f + 0.5f * std::copysign(std::min(share, outer), offset);
}

}  // namespace

TsgTriMesh* show::sea_grid(const char* name, const TsgVector3f& centre, float half, int cells,
                           const TsgColorRGB& colour, const char* picture)
{
    return sea_grid(name, centre, half, cells, colour, picture, half, 0);
}

namespace {

// The swell's normal at (x, z), scaled by `fade`.
TsgVector3f swell_normal(float (*swell)(float, float), float x, float z, float fade)
{
    constexpr float D = 0.05f;
    const float dx = (swell(x + D, z) - swell(x - D, z)) / (2 * D);
    const float dz = (swell(x, z + D) - swell(x, z - D)) / (2 * D);
    TsgVector3f n(-dx * fade, 1.0f, -dz * fade);
    n.Normalize();
    return n;
}

// The grid's mesh; with a swell, its normals and repeating coordinates
// (see swell_grid), otherwise flat and wearing the picture once.
TsgTriMesh* grid(const char* name, const TsgVector3f& centre, float half, int cells, const TsgColorRGB& colour,
                 float reach, int rings, float tile, float (*swell)(float, float))
{
    const std::vector<float> lines = grid_lines(half, cells, std::max(reach, half), rings);
    // A square alone wears the whole picture.
    const float inner = rings > 0 ? 0.8f : 1.0f;
    const float outer = rings > 0 ? 0.9f : 1.0f;
    const int side = static_cast<int>(lines.size());
    const int across = side - 1;
    auto* vertices = new TsgSmartVector3fDataContainer(side * side);
    auto* normals = new TsgSmartVector3fDataContainer(side * side);
    auto* texels = new TsgSmartVector2fDataContainer(side * side);
    auto* indices = new TsgSmartIntDataContainer(6 * across * across);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const int i = c + side * r;
            vertices->GetArray()[i] = TsgVector3f(centre.x + lines[c], centre.y, centre.z + lines[r]);
            if (swell) {
                const float inside = half - std::max(std::fabs(lines[c]), std::fabs(lines[r]));
                const float fade = std::clamp(inside / (0.2f * half), 0.0f, 1.0f);
                normals->GetArray()[i] = swell_normal(swell, lines[c], lines[r], fade);
                texels->GetArray()[i] = TsgVector2f(lines[c] / tile, lines[r] / tile);
            } else {
                normals->GetArray()[i] = TsgVector3f(0, 1, 0);
                texels->GetArray()[i] =
                    TsgVector2f(texel_of(lines[c], half, inner, outer), texel_of(lines[r], half, inner, outer));
            }
        }
    }
    // Counter-clockwise seen from above.
    int k = 0;
    for (int r = 0; r < across; ++r) {
        for (int c = 0; c < across; ++c) {
            const int i = c + side * r;
            for (int corner : {i, i + side + 1, i + 1, i, i + side, i + side + 1})
                indices->GetArray()[k++] = corner;
        }
    }
    auto* mesh = new TsgTriMesh(side * side, vertices, normals, nullptr, texels, 2 * across * across, indices, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(show::material(colour));
    return show::named(mesh, name);
}

}  // namespace

TsgTriMesh* show::sea_grid(const char* name, const TsgVector3f& centre, float half, int cells,
                           const TsgColorRGB& colour, const char* picture, float reach, int rings)
{
    TsgTriMesh* mesh = grid(name, centre, half, cells, colour, reach, rings, 0.0f, nullptr);
    wear_picture(mesh, picture);
    return mesh;
}

TsgTriMesh* show::swell_grid(const char* name, const TsgVector3f& centre, float half, int cells,
                             const TsgColorRGB& colour, const char* picture, float reach, int rings, float tile,
                             float (*swell)(float, float))
{
    TsgTriMesh* mesh = grid(name, centre, half, cells, colour, reach, rings, tile, swell);
    wear_picture(mesh, picture, true);
    return mesh;
}
