/*
 * Sorts the space in and round the tower with nested partition planes: four walls, then the
 * hatch's height, lead to one of two convex regions. The regions are built first, the lamp room
 * ahead of the keeper's because the hatch's portal points to it. The planes are then wrapped round
 * them from the inside out.
 */
#include "content/lighthouse_rooms.h"

#include <vector>

#include "content/scene_helpers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_plane.h"
#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_convex_region_manager.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_portal.h"

namespace {

constexpr float WALL = 0.6f;
constexpr float HATCH = 3.6f;

// A partition node whose negative side, `normal` · p < `constant`, holds `inner`.
TsgBspNode* inside_of(const char* name, const TsgVector3f& normal, float constant, TsgSpatial* inner)
{
    auto* node = show::named(new TsgBspNode, name);
    node->SetModelPlane(TsgPlane(normal, constant));
    node->AttachNegativeChild(inner);
    return node;
}

}  // namespace

TsgNode* show::lighthouse_rooms(TsgSpatial* outside)
{
    auto* lamp_room = named(new TsgConvexRegion({}, box("Lens", {0, 3.9f, 0}, {0.3f, 0.25f, 0.3f}, {1, 0.95f, 0.7f},
                                                         {0.8f, 0.7f, 0.4f})),
                            "Lamp Room");
    // The corners run counter-clockwise seen from below, the side of the keeper's room, which
    // holds the portal.
    const std::vector<TsgVector3f> hatch = {
        {-0.3f, HATCH, -0.3f}, {0.3f, HATCH, -0.3f}, {0.3f, HATCH, 0.3f}, {-0.3f, HATCH, 0.3f}};
    std::vector<TsgSmartPointer<TsgPortal>> up;
    up.emplace_back(named(new TsgPortal(hatch, lamp_room, true), "Hatch"));
    auto* keepers_room = named(
        new TsgConvexRegion(up, box("Table", {0.2f, 0.5f, 0.1f}, {0.3f, 0.05f, 0.2f}, {0.5f, 0.35f, 0.2f})),
        "Keeper's Room");
    // Above the hatch the lamp room, below it the keeper's room.
    auto* floors = named(new TsgBspNode, "Floors");
    // No plane bounds the rooms' height: any point within the walls above the hatch falls to the
    // lamp room.
    floors->SetModelPlane(TsgPlane({0, 1, 0}, HATCH));
    floors->AttachPositiveChild(lamp_room);
    floors->AttachNegativeChild(keepers_room);
    // Within the four walls; anywhere else is outside.
    TsgBspNode* walls = inside_of("South Wall", {0, 0, 1}, WALL, floors);
    walls = inside_of("North Wall", {0, 0, -1}, WALL, walls);
    walls = inside_of("West Wall", {-1, 0, 0}, WALL, walls);
    auto* rooms = named(new TsgConvexRegionManager, "Rooms");
    // The manager is itself the east wall, x < 0.6. The point (0.2, 0.5, 0.1) passes all four
    // walls and, being below 3.6, lands in the keeper's room.
    rooms->SetModelPlane(TsgPlane({1, 0, 0}, WALL));
    rooms->AttachNegativeChild(walls);
    rooms->AttachOutsideScene(outside);
    return rooms;
}
