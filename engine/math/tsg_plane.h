#pragma once

#include "engine/math/tsg_vector3f.h"

// A plane of the points x with normal . x = constant; normal . x >= constant
// is its inside (positive side).
class TsgPlane {
public:
    constexpr TsgPlane() = default;
    constexpr TsgPlane(const TsgVector3f& vNormal, float fConstant) : m_vNormal(vNormal), m_fConstant(fConstant) {}

    // Signed distance of a point for a unit normal.
    constexpr float DistanceTo(const TsgVector3f& vPoint) const { return m_vNormal.Dot(vPoint) - m_fConstant; }

    TsgVector3f m_vNormal;
    float m_fConstant = 0.0f;
};
