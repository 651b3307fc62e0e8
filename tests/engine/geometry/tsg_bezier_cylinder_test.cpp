/*
 * Checks Bezier cylinder patches by tessellating them inside a mesh and comparing the output with
 * surfaces worked out by hand. A control net and a patch over it go into makeMesh, the cylinder
 * level is set on the patch, and SetTessellationLevel on the mesh then rebuilds the output that
 * the tests read. The tessellation level splits the curved direction s and the cylinder level the
 * straight direction r, both into a power of two of steps.
 */
#include <gtest/gtest.h>

#include "engine/geometry/tsg_bezier_cylinder.h"
#include "tests/engine/geometry/bezier_test_helpers.h"

namespace {

// Two control rows; colours (j/n, row, 0.5) and texture coordinates (j/n, row).
BezierNet cylinderNet(int n, const std::function<TsgVector3f(int, int)>& fnPoint)
{
    // Row k, column j lands at position k * (n + 1) + j, so the plain index run that cylinderPatch
    // passes reads the net in order. n must not be zero, since it divides.
    BezierNet net;
    for (int k = 0; k <= 1; ++k) {
        for (int j = 0; j <= n; ++j) {
            net.m_aPos.push_back(fnPoint(k, j));
            net.m_aColor.push_back({static_cast<float>(j) / n, static_cast<float>(k), 0.5f});
            net.m_aTex.push_back({static_cast<float>(j) / n, static_cast<float>(k)});
        }
    }
    return net;
}

TsgBezierCylinder* cylinderPatch(int n, std::int32_t iCylinderLevel)
{
    // The cast gives both arms of the conditional one common type. An n other than 2 yields the
    // degree 3 class.
    TsgBezierCylinder* p = n == 2 ? static_cast<TsgBezierCylinder*>(new TsgBezierCylinder2(newIndices(iota(0, 6))))
                                  : new TsgBezierCylinder3(newIndices(iota(0, 8)));
    EXPECT_EQ(p->GetCylinderLevel(), 0);
    p->SetCylinderLevel(iCylinderLevel);
    return p;
}

TEST(TsgBezierCylinder, GridValuesAreTheRuledSurface)
{
    struct Case {
        const char* m_sName;
        int m_iDegree;
        std::function<TsgVector3f(int, int)> m_fnPoint;
        std::function<TsgVector3f(double, double)> m_fnPos;
        std::function<TsgVector3f(double, double)> m_fnNormal;
    };
    // With control heights 0, 0, 1 only the last Bernstein term counts, so y is s^2, while x
    // values 0, 0.5, 1 give s itself. Normals are dS/ds x dS/dr: for the parabola (1, 2s, 0) x (0,
    // 0, 1) = (2s, -1, 0).
    const Case aCases[] = {
        // One parabola y = s^2 copied one unit along z.
        {"degree 2, shifted parabola", 2, [](int k, int j) { return v3(j / 2.0, j == 2 ? 1 : 0, k); },
         [](double s, double r) { return v3(s, s * s, r); }, [](double s, double) { return v3(2 * s, -1, 0); }},
        // C0 = (s, s^3, 0), C1 = (2s, s^3, 1).
        {"degree 3, widening cubic", 3, [](int k, int j) { return v3((k + 1) * j / 3.0, j == 3 ? 1 : 0, k); },
         [](double s, double r) { return v3(s * (1 + r), s * s * s, r); },
         [](double s, double r) { return v3(3 * s * s, -(1 + r), -3 * s * s * s); }},
    };
    for (const Case& c : aCases) {
        for (int iCylinderLevel = 0; iCylinderLevel <= 2; ++iCylinderLevel) {
            auto spMesh = makeMesh(cylinderNet(c.m_iDegree, c.m_fnPoint), {cylinderPatch(c.m_iDegree, 0)});
            // The patch changes after the mesh was built, so the first pass below, at tessellation
            // level 0, also needs the mesh to rebuild although its own level stays the same.
            static_cast<TsgBezierCylinder*>(spMesh->GetPatch(0))->SetCylinderLevel(iCylinderLevel);
            const Surface surface{
                c.m_fnPos, c.m_fnNormal,
                [](double s, double r) { return TsgColorRGB{static_cast<float>(s), static_cast<float>(r), 0.5f}; },
                [](double s, double r) { return TsgVector2f{static_cast<float>(s), static_cast<float>(r)}; }};
            for (int iLevel = 0; iLevel <= 2; ++iLevel) {
                ASSERT_TRUE(spMesh->SetTessellationLevel(iLevel));
                const int iN = 1 << iLevel;
                const int iM = 1 << iCylinderLevel;
                ASSERT_EQ(spMesh->GetOutputMesh()->GetVertexQuantity(), (iM + 1) * (iN + 1));
                ASSERT_EQ(spMesh->GetOutputMesh()->GetTriangleQuantity(), 2 * iM * iN);
                std::vector<std::pair<double, double>> aParams;
                for (int i = 0; i <= iM; ++i) {
                    for (int j = 0; j <= iN; ++j) {
                        aParams.emplace_back(static_cast<double>(j) / iN, static_cast<double>(i) / iM);
                    }
                }
                expectGrid(*spMesh->GetOutputMesh(), 0, aParams, surface,
                           std::string(c.m_sName) + " levels " + std::to_string(iLevel) + "/" +
                               std::to_string(iCylinderLevel));
            }
        }
    }
}

TEST(TsgBezierCylinder, TrianglesFollowTheRows)
{
    auto spMesh = makeMesh(cylinderNet(2, [](int k, int j) { return v3(j, 0, k); }), {cylinderPatch(2, 0)});
    EXPECT_EQ(outputIndices(*spMesh->GetOutputMesh()), (std::vector<std::int32_t>{0, 1, 2, 1, 3, 2}));
    static_cast<TsgBezierCylinder*>(spMesh->GetPatch(0))->SetCylinderLevel(2);
    ASSERT_TRUE(spMesh->SetTessellationLevel(0));
    // Five rows of two vertices, 8 triangles.
    EXPECT_EQ(outputIndices(*spMesh->GetOutputMesh()),
              (std::vector<std::int32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6, 6, 7, 8, 7, 9, 8}));
}

TEST(TsgBezierCylinder, LevelsBeyondTheCountsAreRefused)
{
    auto spMesh = makeMesh(cylinderNet(2, [](int k, int j) { return v3(j, 0, k); }), {cylinderPatch(2, 0)});
    // Tessellation level 10 would need 2 * 2^20 * 2^10 = 2^31 triangles, one more than a signed
    // 32-bit count holds. The refused call must leave level 0 and its four vertices in place.
    static_cast<TsgBezierCylinder*>(spMesh->GetPatch(0))->SetCylinderLevel(20);
    EXPECT_FALSE(spMesh->SetTessellationLevel(10));
    EXPECT_EQ(spMesh->GetTessellationLevel(), 0);
    EXPECT_EQ(spMesh->GetOutputMesh()->GetVertexQuantity(), 4);
    EXPECT_FALSE(spMesh->SetTessellationLevel(-1));
}

} // namespace
