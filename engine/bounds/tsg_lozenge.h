#pragma once

#include "engine/math/tsg_vector3f.h"

// Points within the radius of the rectangle origin + s * edge 0 + t * edge 1,
// s and t in [0, 1]; the two edges are perpendicular.
struct TsgLozenge {
    TsgVector3f m_vOrigin;
    TsgVector3f m_avEdge[2];
    float m_fRadius = 0.0f;
};
