#pragma once
// A ring of haze standing on a scene's horizon: the far water fades into
// its foot, and it thins out upwards into the sky behind it, so that no
// line shows where the sea ends.
#include "content/show_builder.h"

class TsgMaterialState;
class TsgTriMesh;

namespace show {

// The plain haze picture: white, whole in its lowest eighth (the foot
// under the water), thinning smoothly to nothing at its top; a ring
// wearing it takes its colour from its material. Its height in texels.
inline constexpr const char* HAZE_FADE_PICTURE = "haze_fade.png";
inline constexpr int HAZE_FADE_ROWS = 64;
void add_haze_fade_picture(ShowDocumentC& document);

// A ring of `radius` round the scene's upright axis from `foot` up to
// `top`, seen from inside, wearing `picture` (of `rows` texels' height)
// from its foot, the picture's last row, to its top, lit through `tint`.
// It blends over what lies behind it and writes depth, hiding the water
// beyond it.
TsgTriMesh* haze_ring(const char* name, const char* picture, int rows, float radius, float foot, float top,
                      TsgMaterialState* tint);

}  // namespace show
