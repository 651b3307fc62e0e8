#pragma once
// The night sky over the harbour as a 3D scene of the engine's procedural
// effects: stars, a shooting star with its trail, a bank of cloud, the
// moon's glitter on the water, a buoy's flashing lamp by a rock, gusts of
// wind across the sky and a jetty of planks, over water whose picture
// moves with the music.

struct ShowDocumentC;
class TsgNode;

// The water (mesh and texture "Water") wears its own picture, which tiles,
// through the texture transformer, whose tracks move it.
inline constexpr const char* NIGHT_WATER = "Water";
inline constexpr const char* NIGHT_WATER_PICTURE = "night_water.png";

namespace show {

// The water's picture joins the document: before the night sky, which wears it.
void add_night_water_picture(ShowDocumentC& document);
// The night sky's scene. Cameras: the sky (0), low from the east of the bay (1).
TsgNode* night_sky();

}  // namespace show
