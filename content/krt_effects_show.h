#pragma once
// The night sky over the harbour as a 3D scene of the engine's procedural
// effects: stars, a shooting star with its trail, a bank of cloud, the
// moon's glitter on the water, a buoy's flashing lamp by a rock, gusts of
// wind across the sky and a jetty of planks, over water whose picture
// moves with the music.
#include "content/krt_show.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/tsg_color_rgb.h"
#include "engine/core/tsg_vector3f.h"

class TsgNode;
class TsgTriMesh;

// The water (mesh and texture "Water") wears its own picture, which tiles,
// through the texture transformer, whose tracks move it.
inline constexpr const char* NIGHT_WATER = "Water";
inline constexpr const char* NIGHT_WATER_PICTURE = "night_water.png";
// The soft point of light the stars, the glints and the lamps wear.
inline constexpr const char* NIGHT_STAR_PICTURE = "star_glow.png";
// The card the night scenes' moon is drawn on.
inline constexpr const char* MOON_CARD = "Moon Card";
inline constexpr KrtShowPlaceS KRT_NIGHT_SKY = full_frame("Night Sky", seconds(52), seconds(66));

namespace show {

// A mesh of points only, lit in `colour` and glowing in `glow`: what the
// effects hang on; it draws nothing itself.
TsgTriMesh* points(const char* name, const std::vector<TsgVector3f>& at, const TsgColorRGB& colour,
                   const TsgColorRGB& glow);

// A hashed scatter in [0, 1): no rows or lattice shows in what it places.
float scatter(std::uint32_t i, std::uint32_t salt);
// The stars' picture joins the document: before any scene that wears it.
void add_night_star_picture(ShowDocumentC& document);
// Stars at `at`, soft points of light `size` across twinkling on every half
// beat; they add their light and hide nothing.
TsgTriMesh* night_stars(const char* name, const std::vector<TsgVector3f>& at, float size);
// The moon on a card turned to the camera wherever it cuts to, `radius`
// across its disc from the middle, rising along its keys (seconds, place).
TsgNode* moon_card(const char* name, float radius, std::initializer_list<std::pair<float, TsgVector3f>> rising);

}  // namespace show

// Adds the night sky scene to the document and its layer to the main scene.
void build_krt_effects_show(ShowDocumentC& document, SceneC& main);
