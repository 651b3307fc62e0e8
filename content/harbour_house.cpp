/*
 * Builds a small house as one node with two partitioned halves, walls and roof. The wall boxes
 * hang directly on a node with a hand-set plane. For the roof, the same corner arrays are used
 * twice: first as bare triangles to build the tree, then as lit meshes hung on the sides its nodes
 * leave free.
 */
#include "content/harbour_house.h"

#include "content/scene_helpers.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_plane.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_bsp_tree.h"
#include "engine/scene/tsg_node.h"

namespace {

// The roof's slopes: ridge along x, eaves to either side.
const TsgVector3f NORTH_SLOPE[4] = {{-1.1f, 1.4f, -0.9f}, {-1.1f, 2.2f, 0}, {1.1f, 2.2f, 0}, {1.1f, 1.4f, -0.9f}};
const TsgVector3f SOUTH_SLOPE[4] = {{-1.1f, 2.2f, 0}, {-1.1f, 1.4f, 0.9f}, {1.1f, 1.4f, 0.9f}, {1.1f, 2.2f, 0}};

// A lit quad over the four corners, wound as given.
TsgTriMesh* slope(const char* name, const TsgVector3f (&corners)[4])
{
    auto* vertices = new TsgSmartVector3fDataContainer(4);
    auto* normals = new TsgSmartVector3fDataContainer(4);
    auto* indices = new TsgSmartIntDataContainer(6);
    // The corner order decides which way the slope faces: the north corners give (0, 1.98, -1.76)
    // before normalizing, up and away from the ridge.
    TsgVector3f normal = (corners[1] - corners[0]).Cross(corners[2] - corners[0]);
    normal.Normalize();
    for (int k = 0; k < 4; ++k) {
        vertices->GetArray()[static_cast<std::size_t>(k)] = corners[k];
        normals->GetArray()[static_cast<std::size_t>(k)] = normal;
    }
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k)
        indices->GetArray()[static_cast<std::size_t>(k)] = order[k];
    auto* mesh = new TsgTriMesh(4, vertices, normals, nullptr, nullptr, 2, indices, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(show::material({0.55f, 0.2f, 0.15f}));
    return show::named(mesh, name);
}

void add_quad(TsgBspTriangleList& list, const TsgVector3f (&c)[4])
{
    // Split along the same diagonal and in the same winding as the drawn quad, so tree and mesh
    // agree.
    const TsgVector3f first[3] = {c[0], c[1], c[2]};
    const TsgVector3f second[3] = {c[0], c[2], c[3]};
    TsgBspTree::AddTriangle(list, first, false, nullptr, false, nullptr, false, nullptr);
    TsgBspTree::AddTriangle(list, second, false, nullptr, false, nullptr, false, nullptr);
}

// Hangs the mesh on a side of the node that has no subtree.
void hang(TsgBspNode* node, TsgTriMesh* mesh)
{
    // The negative side is taken unchecked, so at least one side must still be free.
    if (!node->GetPositiveChild())
        node->AttachPositiveChild(mesh);
    else
        node->AttachNegativeChild(mesh);
}

}  // namespace

// `at` is the middle of the base: the walls rise from there to the eaves at 1.4, the ridge to 2.2.
TsgNode* show::harbour_house(const TsgVector3f& at)
{
    auto* house = named(new TsgNode, "House");
    house->SetLocalTranslate(at);
    // The walls: the gable ends' halves either side of the plane x = 0.
    auto* walls = named(new TsgBspNode, "Walls");
    walls->SetModelPlane(TsgPlane({1, 0, 0}, 0.0f));
    // The boxes span x from 0 to 1 and from -1 to 0, so neither crosses the plane.
    walls->AttachPositiveChild(box("East Wall", {0.5f, 0.7f, 0}, {0.5f, 0.7f, 0.8f}, {0.9f, 0.85f, 0.7f}));
    walls->AttachNegativeChild(box("West Wall", {-0.5f, 0.7f, 0}, {0.5f, 0.7f, 0.8f}, {0.85f, 0.8f, 0.65f}));
    house->AttachChild(walls);
    // The roof: the north slope's plane splits off the south slope.
    TsgBspTriangleList triangles;
    add_quad(triangles, NORTH_SLOPE);
    add_quad(triangles, SOUTH_SLOPE);
    auto* roof = named(new TsgBspTree(triangles), "Roof");
    // Look up the subtree before any mesh is hung on the roof: afterwards a filled side could be
    // the north slope's mesh.
    TsgSpatial* south_side = roof->GetPositiveChild() ? roof->GetPositiveChild().Get() : roof->GetNegativeChild().Get();
    if (auto* south = TsgObject::CastTo<TsgBspNode>(south_side))
        hang(south, slope("South Slope", SOUTH_SLOPE));
    hang(roof, slope("North Slope", NORTH_SLOPE));
    house->AttachChild(roof);
    return house;
}
