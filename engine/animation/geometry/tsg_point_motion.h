#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/tsg_vector3f.h"

class TsgGeometry;
class TsgStream;

// The motion shared by the point and particle controllers: a drift and a
// spin of the whole geometry, and a drift of each vertex and a spin of each
// normal, all as speeds per second.
class TsgPointMotion {
public:
    // System speeds 0 and axes (0, 0, 1); per-point arrays of iCount
    // defaults (none below 1).
    void Reset(std::int32_t iCount);
    // Only the per-point arrays, leaving the system values.
    void ResizePoints(std::int32_t iCount);

    // Translate and rotate the geometry's local transform by t seconds.
    void MoveSystem(TsgGeometry& geometry, float t) const;
    // Moves vertices and spins normals of the first iActive points; never
    // past the point arrays, the vertex or the normal container.
    void MovePoints(TsgGeometry& geometry, std::int32_t iActive, float t) const;

    // System values, then n and the four arrays; false when the record is
    // not whole.
    bool Load(TsgStream& stream);
    // Writes n entries per array, defaults where the arrays are shorter.
    void Save(TsgStream& stream, std::int32_t n) const;

    std::int32_t GetPointCount() const { return static_cast<std::int32_t>(m_afLinearSpeeds.size()); }

    float m_fSystemLinearSpeed = 0.0f;
    float m_fSystemAngularSpeed = 0.0f;
    TsgVector3f m_vSystemLinearAxis{0.0f, 0.0f, 1.0f};
    TsgVector3f m_vSystemAngularAxis{0.0f, 0.0f, 1.0f};
    std::vector<float> m_afLinearSpeeds;
    std::vector<float> m_afAngularSpeeds;
    std::vector<TsgVector3f> m_aLinearAxes;
    std::vector<TsgVector3f> m_aAngularAxes;
};
