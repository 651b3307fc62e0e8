#pragma once
// The night sky over the harbour as a 3D scene of the engine's procedural
// effects: stars, a shooting star with its trail, a bank of cloud, the
// moon's glitter on the water, a buoy's flashing lamp by a rock, gusts of
// wind across the sky and a jetty of planks, over water whose picture
// moves with the music.
#include "content/krt_show.h"

// The water (mesh and texture "Water") wears this picture of the show
// through the texture transformer, whose tracks move it.
inline constexpr const char* NIGHT_WATER = "Water";
inline constexpr const char* NIGHT_WATER_PICTURE = "haze.jpg";
// The soft point of light the stars, the glints and the lamps wear.
inline constexpr const char* NIGHT_STAR_PICTURE = "star_glow.png";
inline constexpr KrtShowPlaceS KRT_NIGHT_SKY = full_frame("Night Sky", seconds(52), seconds(66));

// Adds the night sky scene to the document and its layer to the main scene.
void build_krt_effects_show(ShowDocumentC& document, SceneC& main);
