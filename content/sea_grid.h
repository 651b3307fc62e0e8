#pragma once
// A flat sea fine enough for a spot light's pool to show on it: lighting is
// worked out at the vertices, so a pool smaller than a cell would fall
// between them.
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

class TsgTriMesh;

namespace show {

// A square of side 2 × `half` at `centre`, facing up, cut into `cells` ×
// `cells` squares, lit through a material of the colour and wearing the
// document's picture `picture` once across.
TsgTriMesh* sea_grid(const char* name, const TsgVector3f& centre, float half, int cells, const TsgColorRGB& colour,
                     const char* picture);
// The same square ringed by `rings` rows of cells, each wider than the one
// inside it, out to `reach` from the centre on every side: the sea runs on
// to the horizon, coarse where it is far. The square wears the middle of
// the picture, and the rings what lies further out, ever more stretched.
TsgTriMesh* sea_grid(const char* name, const TsgVector3f& centre, float half, int cells, const TsgColorRGB& colour,
                     const char* picture, float reach, int rings);

// The same square and rings with a swell on it: normals of the heights
// `swell` gives in the mesh's own space, fading out to flat over the
// square's outer fifth, and the picture repeated every `tile` units.
TsgTriMesh* swell_grid(const char* name, const TsgVector3f& centre, float half, int cells, const TsgColorRGB& colour,
                       const char* picture, float reach, int rings, float tile, float (*swell)(float, float));

}  // namespace show
