#pragma once
// The night's lights, shared by the night scenes: soft points of light,
// stars twinkling with the music and the moon on its card.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

struct ShowDocumentC;
class TsgMaterialState;
class TsgNode;
class TsgSpatial;
class TsgTriMesh;

// The soft point of light the stars, the glints and the lamps wear.
inline constexpr const char* NIGHT_STAR_PICTURE = "star_glow.png";
// The card the night scenes' moon is drawn on.
inline constexpr const char* MOON_CARD = "Moon Card";

namespace show {

// A mesh of points only, lit in `colour` and glowing in `glow`: what the
// effects hang on; it draws nothing itself.
TsgTriMesh* points(const char* name, const std::vector<TsgVector3f>& at, const TsgColorRGB& colour,
                   const TsgColorRGB& glow);

// A material of no colour of its own, glowing in `glow`.
TsgMaterialState* material_glow(const TsgColorRGB& glow);
// What glows in the night adds its light to what lies behind it, its
// picture's soft edge fading out, and hides nothing: it is tested against
// the depth but writes none.
void glowing(TsgSpatial* spatial);
// A glowing mesh of points wearing the star's picture on the squares the
// effect hung on it draws.
TsgTriMesh* glowing_points(const char* name, const std::vector<TsgVector3f>& at, const TsgColorRGB& glow);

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
