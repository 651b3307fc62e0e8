#pragma once
// Round things turned on a lathe: buoys, rocks.
#include <functional>
#include <vector>

#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

class TsgTriMesh;

namespace show {

// One ring of a lathe's profile: its radius at its height.
struct RingS {
    float radius, height;
};

// A surface turned about the vertical through `centre` from the profile's
// rings, bottom to top, `sides` faces round; `bulge`, given a ring's index
// and an angle, scales that vertex's radius (a rock's lumps). Normals are
// smoothed over the faces; lit through a material of the colour.
TsgTriMesh* lathe(const char* name, const TsgVector3f& centre, const std::vector<RingS>& profile, int sides,
                  const TsgColorRGB& colour, const TsgColorRGB& glow = {0, 0, 0},
                  const std::function<float(int, float)>& bulge = {});

}  // namespace show
