#pragma once
// The harbour's painted surfaces: the lighthouse's whitewashed stone and
// the evening water with the sky in it, each a picture file of the
// document that the scenes' meshes wear tiled.
#include "content/show_builder.h"

namespace show {

// The stone's file name; the water is the harbour's SEA_PICTURE.
inline constexpr const char* TOWER_STONE_PICTURE = "tower_stone.png";
// How many units of the harbour's sea one repeat of its picture covers.
inline constexpr float HARBOUR_WATER_TILE = 5.6f;

// The swell's height at (x, z) of the harbour's water, repeating every
// HARBOUR_WATER_TILE units both ways; the picture is painted from its slopes.
float harbour_swell(float x, float z);

// Adds the pictures to the document; scenes that wear them are added after.
void add_harbour_pictures(ShowDocumentC& document);

}  // namespace show
