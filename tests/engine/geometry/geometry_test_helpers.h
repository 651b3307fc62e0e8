/*
 * Wraps plain vectors in the engine's data containers for the mesh constructors, and compares
 * vectors within a tolerance.
 */
#pragma once
// Small builders and checks shared by the geometry tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_vector3f.h"

using Points = std::vector<TsgVector3f>;

// Returns a bare new object holding a copy of the points; the receiver takes charge of it.
inline TsgSmartVector3fDataContainer* newPoints(const Points& aP)
{
    auto* p = new TsgSmartVector3fDataContainer;
    p->GetArray() = aP;
    return p;
}

inline TsgSmartIntDataContainer* newInts(const std::vector<std::int32_t>& aValues)
{
    auto* p = new TsgSmartIntDataContainer;
    p->GetArray() = aValues;
    return p;
}

// The tolerance is absolute and applies to each component, not to the distance.
inline void expectNear(const TsgVector3f& a, const TsgVector3f& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// One triangle with positions and indices only.
inline TsgTriMesh* oneTriangle()
{
    // The corners run counter-clockwise seen from +z, so the face normal is (0, 0, 1).
    return new TsgTriMesh(3, newPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr, nullptr, 1, newInts({0, 1, 2}),
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}
