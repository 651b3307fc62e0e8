#pragma once
// Hulls turned on the lathe and drawn out to a boat's plan: the bow
// towards +x, pointed, the stern full and cut square at the transom.
#include "engine/math/tsg_color_rgb.h"

class TsgNode;

namespace show {

struct HullShapeS {
    // How far the bow and the transom lie from the origin along x, and the
    // half beam; the keel's and the gunwale's heights.
    float bow, transom, beam, keel, gunwale;
};

// A node of the name holding the hull's sides (`name` + " Sides") and a
// floor (`name` + " Floor") at `floor` between keel and gunwale (1 = a
// deck at the gunwale); an open boat's inside is lined (`name` + " Lining").
TsgNode* boat_hull(const char* name, const HullShapeS& shape, const TsgColorRGB& sides, const TsgColorRGB& floor_colour,
                   float floor);

}  // namespace show
