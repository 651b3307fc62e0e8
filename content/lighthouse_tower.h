#pragma once
// The lighthouse's tower as the harbour and the mirror show it: a round,
// tapering shaft of whitewashed stone with a red band painted round it.
class TsgNode;

namespace show {

// The tower's measures in its own space, standing on y = 0 up the y axis.
struct TowerShapeS {
    float foot, top;             // heights of the shaft's ends
    float foot_radius, top_radius;
    float band_low, band_high;   // the band's heights
};

// A node holding the shaft ("Tower") and the band ("Band"), both wearing
// the stone picture, lit smoothly round.
TsgNode* lighthouse_tower(const char* name, const TowerShapeS& shape);

}  // namespace show
