#pragma once
// The night water's colour from a vertex and fragment program pair: bands
// of swell across the water in a tint that a Kiro track darkens as the
// night deepens, fading far off into the sky over its horizon.
#include "engine/math/tsg_color_rgb.h"

class TsgTriMesh;

namespace show {

// Hands the mesh to the programs; its tint, a constant of the fragment
// program named `name`, runs from `from` to `to` blue over `seconds`. At
// `haze` units off the water keeps a third of its tint, the rest the
// `horizon` colour; it is all horizon a few times further.
void water_programs(TsgTriMesh* water, const char* name, float from, float to, float seconds,
                    const TsgColorRGB& horizon, float haze);

}  // namespace show
