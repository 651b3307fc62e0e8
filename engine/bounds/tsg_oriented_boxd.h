#pragma once

#include "engine/math/tsg_vector3d.h"

// The oriented box in double precision, for the exact contact tests.
struct TsgOrientedBoxd {
    TsgVector3d m_vCenter;
    TsgVector3d m_avAxis[3];
    double m_adExtent[3] = {0.0, 0.0, 0.0};
};
