#pragma once
// Kiro tracks of the kinds that animate a field through more than one
// number: a colour, a rotation by its three angles, a vector axis by axis,
// a mesh's whole shape.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

class TsgObject;
class TsgSpatial;
class TsgTriMesh;

namespace show {

// Linear keys (seconds, value) of one number.
using FloatKeys = std::vector<std::pair<float, float>>;

// The object's colour field `param` through linear keys (seconds, colour).
// The object needs a name: the player's table files tracks under it.
void colour_track(TsgObject* target, const char* name, std::uint32_t param,
                  const std::vector<std::pair<float, TsgColorRGB>>& keys);
// The spatial's rotation by angles (radians) about x, y and z, each its
// own track of the player's table.
void euler_track(TsgSpatial* target, const char* name, const FloatKeys& x, const FloatKeys& y, const FloatKeys& z);
// The spatial's translation, each axis its own track of the player's table.
void axis_track(TsgSpatial* target, const char* name, const FloatKeys& x, const FloatKeys& y, const FloatKeys& z);
// Linear keys (seconds, index of a shape).
using MorphKeys = std::vector<std::pair<float, int>>;
// The mesh's points blended from one shape to the next between keys. The
// shapes hold as many points as the mesh, which must have points of its
// own: the morph writes them.
void morph_track(TsgTriMesh* target, const char* name, const std::vector<TsgTriMesh*>& shapes, const MorphKeys& keys);

}  // namespace show
