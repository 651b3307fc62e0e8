#pragma once

#include "engine/math/tsg_vector3f.h"

// Centre, three unit, mutually perpendicular axes and the half-lengths along them.
struct TsgOrientedBox {
    TsgVector3f m_vCenter;
    TsgVector3f m_avAxis[3];
    float m_afExtent[3] = {0.0f, 0.0f, 0.0f};
};
