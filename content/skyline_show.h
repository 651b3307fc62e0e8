#pragma once
// The harbour's skyline against the sunset while the title shows: roofs,
// the lighthouse and two masts on the horizon. Its KRT Player effect draws
// with "Override State": the renderer applies none of the scene's states,
// so the shapes draw in their vertex colour, unlit, with the blending the
// vignette before them in their layer left: multiplied into the frame,
// they darken the sunset behind them to a silhouette.
#include "content/krt_show.h"
#include "engine/math/tsg_color_rgb.h"

// The skyline's place in the vignette's layer, and when it shows.
inline constexpr KrtShowPlaceS KRT_SKYLINE = full_frame("Vignette", 0, seconds(6));
// What the silhouette keeps of the light behind it.
inline constexpr TsgColorRGB SKYLINE_COLOUR = {0.30f, 0.18f, 0.38f};

// The skyline's KRT Player effect, over the effects the layer has.
void build_skyline_show(ShowDocumentC& document, LayerC* layer);
