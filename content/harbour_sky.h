#pragma once
// The harbour's own evening sky: its sun with the glow round it, standing
// far out where every camera that looks that way sees it, and the haze on
// its horizon that the far water fades into.
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

class TsgNode;

namespace show {

// The haze's colour at its foot, the sea's far fog: the sea ends in it.
inline constexpr TsgColorRGB HARBOUR_HAZE = {0.86f, 0.45f, 0.37f};
// The haze picture's file, painted from HARBOUR_HAZE at its foot, and its
// height in texels; its lowest eighth is whole, the foot under the water.
inline constexpr const char* HARBOUR_HAZE_PICTURE = "harbour_haze.png";
inline constexpr int HARBOUR_HAZE_ROWS = 64;

// The way to the sun from the harbour, a unit vector: its sunlight falls
// along the reverse.
TsgVector3f towards_the_harbour_sun();

// The sky's node: the sun's disc, the glow and the haze, drawn in that
// order before the harbour's solid things and writing no depth but the
// haze's. Wears the document's sun, glow and haze pictures.
TsgNode* harbour_sky();

}  // namespace show
