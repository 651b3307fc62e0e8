/*
 * Checks Bezier triangle patches of degree 2 and 3 by tessellating them and comparing the grid
 * with a closed-form surface. A control net is built over the unit right triangle, a patch picks
 * its control points by index, and makeMesh joins the two. Each test then sets a tessellation
 * level and reads the output mesh back. Net, parameters and output vertices share one row order, s
 * running fastest and rows shortening by one, so the expected values line up with the output by
 * position alone.
 */
#include <gtest/gtest.h>

#include "engine/geometry/tsg_bezier_triangle.h"
#include "tests/engine/geometry/bezier_test_helpers.h"

namespace {

// Control points b(n-k-j, j, k) at (j/n, k/n, z(j, k)) in row order, with
// linear colours (j/n, k/n, 0.5) and texture coordinates (j/n, k/n).
BezierNet triangleNet(int n, const std::function<double(int, int)>& fnZ)
{
    BezierNet net;
    for (int k = 0; k <= n; ++k) {
        for (int j = 0; j <= n - k; ++j) {
            const float s = static_cast<float>(j) / n;
            const float r = static_cast<float>(k) / n;
            // Evenly spaced x and y make the patch reproduce x = s and y = r, so only z carries
            // the polynomial under test. For n = 2 the rows are 0 1 2, 3 4 and 5, which puts (j,
            // k) = (1, 1) at index 4.
            net.m_aPos.push_back(v3(s, r, fnZ(j, k)));
            net.m_aColor.push_back({s, r, 0.5f});
            net.m_aTex.push_back({s, r});
        }
    }
    return net;
}

std::vector<std::pair<double, double>> triangleParams(int iLevel)
{
    // A level doubles the segments per side: level 0 gives the three corners (0, 0), (1, 0), (0,
    // 1), and level 2 gives 5 + 4 + 3 + 2 + 1 = 15 points.
    const int iN = 1 << iLevel;
    std::vector<std::pair<double, double>> a;
    for (int i = 0; i <= iN; ++i) {
        for (int j = 0; j <= iN - i; ++j) {
            a.emplace_back(static_cast<double>(j) / iN, static_cast<double>(i) / iN);
        }
    }
    return a;
}

TsgBezierPatch* trianglePatch(int n)
{
    // A net of degree n has (n + 1)(n + 2) / 2 points, hence 6 indices for degree 2. Any n other
    // than 2 gets the cubic, which needs 10.
    if (n == 2) {
        return new TsgBezierTriangle2(newIndices(iota(0, 6)));
    }
    return new TsgBezierTriangle3(newIndices(iota(0, 10)));
}

TEST(TsgBezierTriangle, GridValuesAreThePatchPolynomial)
{
    struct Case {
        const char* m_sName;
        int m_iDegree;
        std::function<double(int, int)> m_fnZ;
        std::function<TsgVector3f(double, double)> m_fnPos;
        std::function<TsgVector3f(double, double)> m_fnNormal;
    };
    // z = s r takes 1/2 on b(0, 1, 1); z = s^2 r takes 1/3 on b(0, 2, 1).
    const Case aCases[] = {
        {"flat degree 2", 2, [](int, int) { return 0.0; }, [](double s, double r) { return v3(s, r, 0); },
         [](double, double) { return v3(0, 0, 1); }},
        {"degree 2, z = s r", 2, [](int j, int k) { return j == 1 && k == 1 ? 0.5 : 0.0; },
         [](double s, double r) { return v3(s, r, s * r); }, [](double s, double r) { return v3(-r, -s, 1); }},
        {"degree 3, z = s^2 r", 3, [](int j, int k) { return j == 2 && k == 1 ? 1.0 / 3.0 : 0.0; },
         [](double s, double r) { return v3(s, r, s * s * r); },
         [](double s, double r) { return v3(-2 * s * r, -s * s, 1); }},
        {"degree 3, z = u^3", 3, [](int j, int k) { return j == 0 && k == 0 ? 1.0 : 0.0; },
         [](double s, double r) { return v3(s, r, (1 - s - r) * (1 - s - r) * (1 - s - r)); },
         [](double s, double r) {
             // Expected normals are (-dz/ds, -dz/dr, 1), not scaled to unit length. With u = 1 - s
             // - r, both derivatives of u^3 are -3 u^2, so the signs cancel here.
             const double u2 = 3 * (1 - s - r) * (1 - s - r);
             return v3(u2, u2, 1);
         }},
    };
    for (const Case& c : aCases) {
        auto spMesh = makeMesh(triangleNet(c.m_iDegree, c.m_fnZ), {trianglePatch(c.m_iDegree)});
        const Surface surface{
            c.m_fnPos, c.m_fnNormal,
            [](double s, double r) { return TsgColorRGB{static_cast<float>(s), static_cast<float>(r), 0.5f}; },
            [](double s, double r) { return TsgVector2f{static_cast<float>(s), static_cast<float>(r)}; }};
        for (int iLevel = 0; iLevel <= 2; ++iLevel) {
            ASSERT_TRUE(spMesh->SetTessellationLevel(iLevel));
            const int iN = 1 << iLevel;
            ASSERT_EQ(spMesh->GetOutputMesh()->GetVertexQuantity(), (iN + 1) * (iN + 2) / 2);
            ASSERT_EQ(spMesh->GetOutputMesh()->GetTriangleQuantity(), iN * iN);
            expectGrid(*spMesh->GetOutputMesh(), 0, triangleParams(iLevel), surface,
                       std::string(c.m_sName) + " level " + std::to_string(iLevel));
        }
    }
}

TEST(TsgBezierTriangle, TrianglesByLevel)
{
    auto spMesh = makeMesh(triangleNet(2, [](int, int) { return 0.0; }), {trianglePatch(2)});
    // Read before a level is set, so this also pins the level a new mesh starts at.
    EXPECT_EQ(outputIndices(*spMesh->GetOutputMesh()), (std::vector<std::int32_t>{0, 1, 2}));
    ASSERT_TRUE(spMesh->SetTessellationLevel(1));
    EXPECT_EQ(outputIndices(*spMesh->GetOutputMesh()),
              (std::vector<std::int32_t>{0, 1, 3, 1, 4, 3, 1, 2, 4, 3, 4, 5}));
    ASSERT_TRUE(spMesh->SetTessellationLevel(2));
    const auto aIndex = outputIndices(*spMesh->GetOutputMesh());
    ASSERT_EQ(aIndex.size(), 48u);
    // Row 2 starts at vertex 9, row 3 at 12; its first triangle is (9, 10, 12).
    const std::vector<std::int32_t> aRow2(aIndex.begin() + 36, aIndex.begin() + 45);
    EXPECT_EQ(aRow2, (std::vector<std::int32_t>{9, 10, 12, 10, 13, 12, 10, 11, 13}));
    EXPECT_EQ(std::vector<std::int32_t>(aIndex.end() - 3, aIndex.end()), (std::vector<std::int32_t>{12, 13, 14}));
    // Every triangle turns counter-clockwise seen from +z.
    const auto& aP = spMesh->GetOutputMesh()->GetVertexContainer()->GetArray();
    for (std::size_t t = 0; t < aIndex.size(); t += 3) {
        const TsgVector3f a = aP[aIndex[t]], b = aP[aIndex[t + 1]], c = aP[aIndex[t + 2]];
        EXPECT_GT((b - a).Cross(c - a).z, 0.0f) << "triangle " << t / 3;
    }
}

TEST(TsgBezierTriangle, CornersAreTheCornerControlPoints)
{
    // Heights 10k + j differ at all ten control points, so a wrong corner can't pass by chance.
    // The expected corners have heights 0, 3 and 30.
    BezierNet net = triangleNet(3, [](int j, int k) { return 10 * k + j; });
    auto spMesh = makeMesh(net, {trianglePatch(3)});
    const auto& aP = spMesh->GetOutputMesh()->GetVertexContainer()->GetArray();
    ASSERT_EQ(aP.size(), 3u);
    // Exact comparison works because at a corner one weight is 1 and the others are 0.
    EXPECT_EQ(aP[0].z, net.m_aPos[0].z);
    EXPECT_EQ(aP[1].z, net.m_aPos[3].z);
    EXPECT_EQ(aP[2].z, net.m_aPos[9].z);
}

} // namespace
