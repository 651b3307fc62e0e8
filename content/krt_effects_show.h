#pragma once
// The night sky over the harbour as a 3D scene of the engine's procedural
// effects: stars, a shooting star with its trail, a bank of cloud, glitter
// flowing over the water, spray on a rock, wind lines, a kite string and a
// jetty of boxes, over water whose picture moves with the music.
#include "content/krt_show.h"

// The water (mesh and texture "Water") wears this picture of the show
// through the texture transformer, whose tracks move it.
inline constexpr const char* NIGHT_WATER = "Water";
inline constexpr const char* NIGHT_WATER_PICTURE = "haze.jpg";
inline constexpr KrtShowPlaceS KRT_NIGHT_SKY = full_frame("Night Sky", seconds(52), seconds(66));

// Adds the night sky scene to the document and its layer to the main scene.
void build_krt_effects_show(ShowDocumentC& document, SceneC& main);
