#pragma once

#include "engine/math/tsg_vector3f.h"

// Points within the radius of the segment origin + t * direction, t in [0, 1].
struct TsgCapsule {
    TsgVector3f m_vOrigin;
    TsgVector3f m_vDirection;
    float m_fRadius = 0.0f;
};
