#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"
#include "engine/render/tsg_effect_geometry.h"

class TsgEffectState;
class TsgSpatial;
class TsgTriMesh;

// Pieces the effects share: the mesh target, the anchors (one per distinct
// vertex position), the camera-facing basis and the material colour.

// The target when it is a triangle mesh (or derives from one), else none.
TsgTriMesh* TsgEffectMeshTarget(const TsgEffectState& effect);

// Index of the first vertex of each distinct position, in vertex order;
// positions are compared as bit patterns (0.0 and -0.0 differ).
void TsgCollectAnchors(const TsgTriMesh& mesh, std::vector<std::int32_t>& aAnchors);

// The mesh's current positions, none when it has none; iCount is how many
// of them an anchor index may reach.
const TsgVector3f* TsgMeshPositions(const TsgTriMesh& mesh, std::int32_t& iCount);

// Right and up of the view in model space from a column-major model-view
// matrix, and their cross product N (normalised with bUnitNormal), turned by
// fAngle degrees about N when the angle is not 0.
void TsgCameraBasis(const float* m, float fAngle, bool bUnitNormal, TsgVector3f& R, TsgVector3f& U, TsgVector3f& N);

// Rotation of v about the axis by the quaternion (cos h, axis sin h),
// h = half the angle in radians: the axis is used as given.
TsgVector3f TsgRotateAbout(const TsgVector3f& v, const TsgVector3f& axis, float fDegrees);

// The diffuse colour of the spatial's own material state, when it has one.
bool TsgMaterialDiffuse(TsgSpatial* pSpatial, TsgColorRGB& kColor);
