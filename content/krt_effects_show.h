#pragma once
// The night sky's layer in the show.
#include "content/krt_show.h"

inline constexpr KrtShowPlaceS KRT_NIGHT_SKY = full_frame("Night Sky", seconds(52), seconds(66));

// Adds the night sky scene to the document and its layer to the main scene.
void build_krt_effects_show(ShowDocumentC& document, SceneC& main);
