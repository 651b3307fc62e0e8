#pragma once
// The lens's vignette over the whole film: a picture multiplied into the
// frame, white in the middle and darkening towards the corners.
#include "content/show_builder.h"

// How much of the light the vignette keeps in the frame's corners.
inline constexpr double VIGNETTE_CORNER = 0.55;

// A layer over everything the main scene holds so far and gets later, for
// the whole show, drawing the vignette. The layer's effects added after it
// draw with its blending: they multiply into the frame as well.
LayerC* add_vignette(ShowDocumentC& document, SceneC& main);
