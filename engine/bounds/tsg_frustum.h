#pragma once

#include "engine/bounds/tsg_oriented_box.h"
#include "engine/math/tsg_vector3f.h"

// View frustum: the points E + l*L + m*U + d*D with near <= d <= far,
// |l| <= leftBound*d/near and |m| <= upBound*d/near. Whoever fills it keeps
// ratio = far / near and near > 0; the two products are not read.
class TsgFrustum {
public:
    TsgFrustum() = default;

    // False only when some axis separates the frustum and the box.
    bool IntersectsBox(const TsgOrientedBox& box) const;

    TsgVector3f m_vOrigin{0.0f, 0.0f, 0.0f};
    TsgVector3f m_vLeft{1.0f, 0.0f, 0.0f};
    TsgVector3f m_vUp{0.0f, 1.0f, 0.0f};
    TsgVector3f m_vDirection{0.0f, 0.0f, 1.0f};
    float m_fLeftBound = 1.0f;
    float m_fUpBound = 1.0f;
    float m_fNear = 1.0f;
    float m_fFar = 2.0f;
    float m_fRatio = 2.0f;
    float m_fLeftProduct = -4.0f;
    float m_fUpProduct = -4.0f;
};

static_assert(sizeof(TsgFrustum) == 19 * sizeof(float), "the frustum is a record of 19 floats");
