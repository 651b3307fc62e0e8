#pragma once
// Meshes and matrices for the effect tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/geometry/tsg_tri_mesh.h"

using Points = std::vector<TsgVector3f>;

inline TsgSmartVector3fDataContainer* newPoints(const Points& aP)
{
    auto* p = new TsgSmartVector3fDataContainer;
    p->GetArray() = aP;
    return p;
}

// A mesh of the points (and normals when given) with no triangles.
inline TsgSmartPointer<TsgTriMesh> makeMesh(const Points& aPoints, const Points& aNormals = {})
{
    TsgSmartPointer<TsgTriMesh> sp = new TsgTriMesh;
    sp->SetData(static_cast<std::int32_t>(aPoints.size()), newPoints(aPoints),
                aNormals.empty() ? nullptr : newPoints(aNormals), nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr);
    return sp;
}

// 24 vertices, four per face, at the 8 corners of the cube [-1, 1]^3, each
// with its face's normal.
inline TsgSmartPointer<TsgTriMesh> makeCube()
{
    Points aP, aN;
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            for (int k = 0; k < 4; ++k) {
                float c[3];
                c[axis] = side;
                c[(axis + 1) % 3] = (k & 1) ? 1.0f : -1.0f;
                c[(axis + 2) % 3] = (k & 2) ? 1.0f : -1.0f;
                aP.push_back({c[0], c[1], c[2]});
                float n[3] = {0, 0, 0};
                n[axis] = side;
                aN.push_back({n[0], n[1], n[2]});
            }
        }
    }
    return makeMesh(aP, aN);
}

inline constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Column-major view whose right is -z and up y in model space (a quarter
// turn about y), moved back along z by 5.
inline constexpr float QUARTER_TURN[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -5, 1};

inline void expectNear(const TsgVector3f& a, const TsgVector3f& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
