/*
 * Goes from a net of control points to a TsgBezierMesh, and from the triangle mesh made of it back
 * to a known surface. A test fills a BezierNet, builds patches over its indices and passes both to
 * makeMesh(). It then describes the expected result as functions of (s, r) in a Surface, and
 * expectGrid() compares the output vertices with them.
 */
#pragma once
// Builders and closed-form checks shared by the Bezier patch tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry/tsg_bezier_mesh.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

// Parallel arrays by control point; makeMesh() takes the vertex count from m_aPos alone.
struct BezierNet {
    Points m_aPos;
    std::vector<TsgColorRGB> m_aColor;
    std::vector<TsgVector2f> m_aTex;
};

// The array comes from new[] and is not freed here, so it belongs to whoever receives the pointer.
inline std::int32_t* newIndices(const std::vector<std::int32_t>& aIndex)
{
    auto* p = new std::int32_t[aIndex.size()];
    for (std::size_t i = 0; i < aIndex.size(); ++i) {
        p[i] = aIndex[i];
    }
    return p;
}

// iota(4, 3) gives 4, 5, 6; a count of zero or less gives an empty list.
inline std::vector<std::int32_t> iota(std::int32_t iFirst, std::int32_t iCount)
{
    std::vector<std::int32_t> a;
    for (std::int32_t i = 0; i < iCount; ++i) {
        a.push_back(iFirst + i);
    }
    return a;
}

inline TsgSmartPointer<TsgBezierMesh> makeMesh(const BezierNet& net, std::vector<TsgBezierPatch*> aPatch,
                                               bool bNormals = true)
{
    auto* pColors = new TsgSmartColorRGBDataContainer;
    pColors->GetArray() = net.m_aColor;
    auto* pTex = new TsgSmartVector2fDataContainer;
    pTex->GetArray() = net.m_aTex;
    // Only the pointers are copied into this new[] array; the patches themselves are the caller's
    // objects, handed on to the mesh.
    auto** apPatch = new TsgBezierPatch*[aPatch.size()];
    for (std::size_t i = 0; i < aPatch.size(); ++i) {
        apPatch[i] = aPatch[i];
    }
    return new TsgBezierMesh(static_cast<std::int32_t>(net.m_aPos.size()), newPoints(net.m_aPos), bNormals, pColors,
                             pTex, static_cast<std::int32_t>(aPatch.size()), apPatch);
}

// The expected surface: value, normal, colour and texture coordinate at (s, r).
struct Surface {
    std::function<TsgVector3f(double, double)> m_fnPos;
    // May have any length, since expectGrid() normalises it before comparing.
    std::function<TsgVector3f(double, double)> m_fnNormalDirection;
    std::function<TsgColorRGB(double, double)> m_fnColor;
    std::function<TsgVector2f(double, double)> m_fnTex;
};

inline TsgVector3f unit(const TsgVector3f& v)
{
    const float f = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned as it is, which avoids dividing by zero.
    return f > 0.0f ? v * (1.0f / f) : v;
}

// Checks output vertices iFirst.. against the surface at the parameters.
inline void expectGrid(const TsgTriMesh& out, std::int32_t iFirst, const std::vector<std::pair<double, double>>& aParams,
                       const Surface& surface, const std::string& sWhat)
{
    const auto& aP = out.GetVertexContainer()->GetArray();
    const auto& aN = out.GetNormalContainer()->GetArray();
    const auto& aC = out.GetColorContainer()->GetArray();
    const auto& aT = out.GetTextureContainer(0)->GetArray();
    for (std::size_t k = 0; k < aParams.size(); ++k) {
        const auto [s, r] = aParams[k];
        // Parameter k belongs to vertex iFirst + k, so aParams must list the points in output
        // order. With iFirst 10, the fourth pair is checked against vertex 13.
        const auto u = static_cast<std::size_t>(iFirst) + k;
        SCOPED_TRACE(sWhat + " vertex " + std::to_string(k) + " at s " + std::to_string(s) + " r " + std::to_string(r));
        // at() throws when the output has too few vertices, so a short mesh fails the test instead
        // of reading past the end.
        expectNear(aP.at(u), surface.m_fnPos(s, r));
        expectNear(aN.at(u), unit(surface.m_fnNormalDirection(s, r)));
        const TsgColorRGB c = surface.m_fnColor(s, r);
        EXPECT_NEAR(aC.at(u).r, c.r, 1e-5f);
        EXPECT_NEAR(aC.at(u).g, c.g, 1e-5f);
        EXPECT_NEAR(aC.at(u).b, c.b, 1e-5f);
        const TsgVector2f t = surface.m_fnTex(s, r);
        EXPECT_NEAR(aT.at(u).x, t.x, 1e-5f);
        EXPECT_NEAR(aT.at(u).y, t.y, 1e-5f);
    }
}

inline std::vector<std::int32_t> outputIndices(const TsgTriMesh& out)
{
    return out.GetIndexContainer()->GetArray();
}

inline TsgVector3f v3(double x, double y, double z)
{
    // The casts are needed because braces do not allow narrowing from double to float.
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}
