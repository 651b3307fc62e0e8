#include "content/boat_rig.h"

#include <cstdint>
#include <vector>

#include "content/boat_hull.h"
#include "content/lathe.h"
#include "content/scene_helpers.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_bezier_cylinder.h"
#include "engine/geometry/tsg_bezier_mesh.h"
#include "engine/geometry/tsg_bezier_rectangle.h"
#include "engine/geometry/tsg_bezier_triangle.h"
#include "engine/geometry/tsg_polyline.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/scene/tsg_node.h"

namespace {

// The control net of all the patches, each patch's points in a run of its own.
struct NetS {
    std::vector<TsgVector3f> points;
    std::vector<TsgColorRGB> colours;
    std::vector<TsgBezierPatch*> patches;

    // The indices of the next `count` points, as a patch takes them over.
    std::int32_t* next_run(int count) const
    {
        auto* indices = new std::int32_t[static_cast<std::size_t>(count)];
        for (int i = 0; i < count; ++i)
            indices[i] = static_cast<std::int32_t>(points.size()) + i;
        return indices;
    }
    // Canvas warm at the foot (y 0.3) and paler towards the head (y 2.4),
    // still warm there: under the dusk's violet fill a near-white head
    // reads lavender.
    void add(const TsgVector3f& p)
    {
        const float up = (p.y - 0.3f) / 2.1f;
        points.push_back(p);
        colours.push_back({1.0f, 0.74f + 0.1f * up, 0.52f + 0.13f * up});
    }
};

template <class Patch>
struct PatchTag {
    using type = Patch;
};

// The ensign's staff stands on the deck just inside the transom; the flag
// flies aft from it.
constexpr float ENSIGN_STAFF_X = -1.04f;
constexpr float ENSIGN_AFT = -1.42f;
constexpr float ENSIGN_STAFF_TOP = 0.82f;
// The mast stands with its aft face on the mainsail's luff (x = 0), from
// the deck to the pennant's head.
constexpr float MAST_RADIUS = 0.04f;
constexpr float MAST_TOP = 2.47f;

// A patch over the quad with corners c00 (r = s = 0), c01 (s = 1), c10
// (r = 1) and c11, its inner points lifted by `belly` along z.
template <class Patch>
void rectangle(NetS& net, int degree, const TsgVector3f& c00, const TsgVector3f& c01, const TsgVector3f& c10,
               const TsgVector3f& c11, float belly)
{
    auto* patch = new Patch(net.next_run((degree + 1) * (degree + 1)));
    for (int a = 0; a <= degree; ++a) {
        const float r = static_cast<float>(a) / static_cast<float>(degree);
        for (int b = 0; b <= degree; ++b) {
            const float s = static_cast<float>(b) / static_cast<float>(degree);
            TsgVector3f p = (c00 * (1 - s) + c01 * s) * (1 - r) + (c10 * (1 - s) + c11 * s) * r;
            if (a > 0 && a < degree && b > 0 && b < degree)
                p.z += belly;
            net.add(p);
        }
    }
    net.patches.push_back(patch);
}

// A patch over the triangle of corners c0, c1 (along s) and c2 (along r),
// its inner points lifted by `belly` along z.
template <class Patch>
void triangle(NetS& net, int degree, const TsgVector3f& c0, const TsgVector3f& c1, const TsgVector3f& c2,
              float belly)
{
    auto* patch = new Patch(net.next_run((degree + 1) * (degree + 2) / 2));
    const float n = static_cast<float>(degree);
    for (int c = 0; c <= degree; ++c) {
        for (int b = 0; b <= degree - c; ++b) {
            const int a = degree - b - c;
            TsgVector3f p = c0 * (static_cast<float>(a) / n) + c1 * (static_cast<float>(b) / n) +
                            c2 * (static_cast<float>(c) / n);
            if (a > 0 && b > 0 && c > 0)
                p.z += belly;
            net.add(p);
        }
    }
    net.patches.push_back(patch);
}

// A ruled patch: the curve through `section` (y, z) at x = x0 and again at x1.
template <class Patch>
void ruled(NetS& net, const std::vector<std::pair<float, float>>& section, float x0, float x1)
{
    const int count = static_cast<int>(section.size());
    auto* patch = new Patch(net.next_run(2 * count));
    patch->SetCylinderLevel(1);
    for (float x : {x0, x1}) {
        for (const auto& [y, z] : section)
            net.add({x, y, z});
    }
    net.patches.push_back(patch);
}

}  // namespace

TsgBezierMesh* show::boat_sails(const TsgVector3f& towards_sun)
{
    NetS net;
    // Each patch's normal runs along s × r: written with s forwards and r
    // up it faces +z. Thin canvas glows on both sides with the low sun
    // through it, so every sail turns the side the sun lights outwards:
    // towards -z the patches are written with s and r swapped.
    const bool sunward = towards_sun.z >= 0.0f;
    const auto quad = [&](auto tag, int degree, const TsgVector3f& c00, const TsgVector3f& c01, const TsgVector3f& c10,
                          const TsgVector3f& c11, float belly) {
        using Patch = typename decltype(tag)::type;
        if (sunward)
            rectangle<Patch>(net, degree, c00, c01, c10, c11, belly);
        else
            rectangle<Patch>(net, degree, c00, c10, c01, c11, belly);
    };
    const auto tri = [&](auto tag, int degree, const TsgVector3f& c0, const TsgVector3f& c1, const TsgVector3f& c2,
                         float belly) {
        using Patch = typename decltype(tag)::type;
        if (sunward)
            triangle<Patch>(net, degree, c0, c1, c2, belly);
        else
            triangle<Patch>(net, degree, c0, c2, c1, belly);
    };
    // The mainsail from the boom up the mast, its luff along the mast's
    // aft face, full in the middle.
    quad(PatchTag<TsgBezierRectangle3>{}, 3, {-1.1f, 0.4f, 0}, {0, 0.4f, 0}, {-0.15f, 2.2f, 0}, {0, 2.2f, 0}, 0.35f);
    // The jib from the masthead down to the bow.
    tri(PatchTag<TsgBezierTriangle3>{}, 3, {0.2f, 0.4f, 0}, {1.15f, 0.35f, 0}, {0.05f, 1.95f, 0}, 0.25f);
    // The pennant at the masthead and the ensign on its staff at the
    // stern, lifting in the wind.
    tri(PatchTag<TsgBezierTriangle2>{}, 2, {-0.55f, 2.33f, 0}, {0, 2.25f, 0}, {0, 2.45f, 0}, 0.08f);
    quad(PatchTag<TsgBezierRectangle2>{}, 2, {ENSIGN_AFT, 0.47f, 0}, {ENSIGN_STAFF_X, 0.5f, 0}, {ENSIGN_AFT, 0.74f, 0},
         {ENSIGN_STAFF_X, 0.77f, 0}, 0.1f);
    // The cover on the boom, a loop round it, and the hood over the cockpit.
    ruled<TsgBezierCylinder3>(net, {{0.3f, 0}, {0.48f, -0.18f}, {0.48f, 0.18f}, {0.3f, 0}}, -1.05f, -0.05f);
    ruled<TsgBezierCylinder2>(net, {{0.3f, -0.4f}, {0.9f, 0}, {0.3f, 0.4f}}, -0.9f, -0.45f);

    const auto count = static_cast<int>(net.points.size());
    auto* positions = new TsgSmartVector3fDataContainer(count);
    auto* colours = new TsgSmartColorRGBDataContainer(count);
    for (int i = 0; i < count; ++i) {
        positions->GetArray()[static_cast<std::size_t>(i)] = net.points[static_cast<std::size_t>(i)];
        colours->GetArray()[static_cast<std::size_t>(i)] = net.colours[static_cast<std::size_t>(i)];
    }
    const auto patch_count = static_cast<std::int32_t>(net.patches.size());
    auto** patches = new TsgBezierPatch*[net.patches.size()];
    for (std::size_t p = 0; p < net.patches.size(); ++p)
        patches[p] = net.patches[p];
    auto* sails = named(new TsgBezierMesh(count, positions, true, colours, nullptr, patch_count, patches), "Sail");
    sails->SetTessellationLevel(3);
    TsgTriMesh* cloth = sails->GetOutputMesh();
    cloth->AttachEffect(new TsgEffectModel);
    cloth->SetRenderState(material({0.95f, 0.92f, 0.85f}));
    // Both sides of the canvas show.
    auto* both_sides = new TsgCullState;
    both_sides->SetEnabled(false);
    cloth->SetRenderState(both_sides);
    auto* tint = new TsgVertexColorState;
    tint->SetEnabled(true);
    tint->SetMode(TsgVertexColorState::AMBIENT_AND_DIFFUSE);
    cloth->SetRenderState(tint);
    return sails;
}

namespace {

TsgPolyline* line(const char* name, const std::vector<TsgVector3f>& at, bool closed)
{
    const auto n = static_cast<int>(at.size());
    auto* vertices = new TsgSmartVector3fDataContainer(n);
    for (int i = 0; i < n; ++i)
        vertices->GetArray()[static_cast<std::size_t>(i)] = at[static_cast<std::size_t>(i)];
    auto* polyline = new TsgPolyline(n, vertices, new TsgSmartVector3fDataContainer(n), nullptr, nullptr, closed);
    polyline->RecomputeModelNormals();
    // Weathered wire, grey against the sky and the water alike.
    polyline->SetRenderState(show::material({0.42f, 0.40f, 0.38f}, {0.08f, 0.07f, 0.07f}));
    return show::named(polyline, name);
}

}  // namespace

namespace {

// A triangle from `top` to `foot` no wider than a wire, drawn as lines.
TsgTriMesh* forestay(const TsgVector3f& top, const TsgVector3f& foot)
{
    auto* vertices = new TsgSmartVector3fDataContainer(3);
    auto* normals = new TsgSmartVector3fDataContainer(3);
    auto* indices = new TsgSmartIntDataContainer(3);
    const TsgVector3f at[3] = {top, foot, foot + TsgVector3f(0, 0.02f, 0)};
    for (int k = 0; k < 3; ++k) {
        vertices->GetArray()[k] = at[k];
        normals->GetArray()[k] = TsgVector3f(0, 0, 1);
        indices->GetArray()[k] = k;
    }
    auto* mesh = new TsgTriMesh(3, vertices, normals, nullptr, nullptr, 1, indices, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(show::material({0.42f, 0.40f, 0.38f}, {0.08f, 0.07f, 0.07f}));
    // Seen from either side of the boat.
    auto* both_sides = new TsgCullState;
    both_sides->SetEnabled(false);
    mesh->SetRenderState(both_sides);
    auto* lines = new TsgWireframeState;
    lines->SetEnabled(true);
    mesh->SetRenderState(lines);
    return show::named(mesh, "Stay");
}

}  // namespace

TsgNode* show::boat_rigging()
{
    auto* rigging = named(new TsgNode, "Rigging");
    const TsgVector3f masthead{0, 2.3f, 0};
    rigging->AttachChild(line("Shrouds", {{0, 0.3f, 0.45f}, masthead, {0, 0.3f, -0.45f}}, false));
    rigging->AttachChild(line("Backstay", {masthead, {-1.15f, 0.3f, 0}}, false));
    rigging->AttachChild(line("Lifeline", {{1.2f, 0.55f, 0}, {0.6f, 0.55f, 0.45f}, {-1.15f, 0.55f, 0.45f},
                                           {-1.15f, 0.55f, -0.45f}, {0.6f, 0.55f, -0.45f}},
                              true));
    // The forestay from the masthead down the jib's luff to the bow.
    rigging->AttachChild(forestay(masthead, {1.2f, 0.3f, 0}));
    return rigging;
}

TsgNode* show::boat_spars()
{
    auto* spars = named(new TsgNode, "Spars");
    // The mast dark varnished spruce, against the pale deck and canvas
    // alike; the staff painted white, against the dark transom.
    const TsgColorRGB spruce{0.36f, 0.26f, 0.19f};
    const TsgColorRGB paint{0.85f, 0.82f, 0.75f};
    spars->AttachChild(lathe("Mast", {MAST_RADIUS, 0, 0},
                             {{MAST_RADIUS, 0.25f}, {0.8f * MAST_RADIUS, MAST_TOP}, {0.0f, MAST_TOP + 0.01f}}, 10,
                             spruce));
    spars->AttachChild(lathe("Ensign Staff", {ENSIGN_STAFF_X - 0.018f, 0, 0},
                             {{0.018f, 0.25f}, {0.015f, ENSIGN_STAFF_TOP}, {0.0f, ENSIGN_STAFF_TOP + 0.01f}}, 8,
                             paint));
    return spars;
}

TsgNode* show::sailing_boat(const char* name, const TsgVector3f& towards_sun, TsgLightState* wire_light)
{
    auto* boat = named(new TsgNode, name);
    boat->AttachChild(boat_hull("Hull", SAILING_HULL, {0.55f, 0.25f, 0.15f}, {0.6f, 0.47f, 0.33f}, 1.0f));
    boat->AttachChild(boat_spars());
    boat->AttachChild(boat_sails(towards_sun));
    TsgNode* rigging = boat_rigging();
    if (wire_light)
        rigging->SetRenderState(wire_light);
    boat->AttachChild(rigging);
    return boat;
}
