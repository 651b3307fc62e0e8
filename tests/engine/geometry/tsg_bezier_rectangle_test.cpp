/*
 * Checks rectangular Bezier patches of degree 2 and 3 against polynomials whose values and normals
 * are known in closed form. squareNet builds the control points, makeMesh joins them with a patch,
 * and expectGrid compares the tessellated output with a Surface at the parameters listed by
 * squareParams. Further tests pin single values, the triangle order, exact corners and the normal
 * at a collapsed corner.
 */
#include <gtest/gtest.h>

#include "engine/geometry/tsg_bezier_rectangle.h"
#include "tests/engine/geometry/bezier_test_helpers.h"

namespace {

// Control net of degree n over the grid (j/n, i/n) with heights z(i, j);
// colours (j/n, i/n, 0.5) and texture coordinates (j/n, i/n) are linear.
BezierNet squareNet(int n, const std::function<double(int, int)>& fnZ)
{
    // Point (i, j) is stored at i * (n + 1) + j, with s growing along a row and r from row to row.
    // Evenly spaced control values reproduce a linear function, so x equals s and y equals r on
    // the finished surface.
    BezierNet net;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const float s = static_cast<float>(j) / n;
            const float r = static_cast<float>(i) / n;
            net.m_aPos.push_back(v3(s, r, fnZ(i, j)));
            net.m_aColor.push_back({s, r, 0.5f});
            net.m_aTex.push_back({s, r});
        }
    }
    return net;
}

std::vector<std::pair<double, double>> squareParams(int iLevel)
{
    // The order must match the output vertices, s running fastest. Level 1 gives (0, 0), (0.5, 0),
    // (1, 0), (0, 0.5) and so on, nine pairs in all.
    const int iN = 1 << iLevel;
    std::vector<std::pair<double, double>> a;
    for (int i = 0; i <= iN; ++i) {
        for (int j = 0; j <= iN; ++j) {
            a.emplace_back(static_cast<double>(j) / iN, static_cast<double>(i) / iN);
        }
    }
    return a;
}

Surface linearAttributes(std::function<TsgVector3f(double, double)> fnPos,
                         std::function<TsgVector3f(double, double)> fnNormal)
{
    // Colours and texture coordinates follow the linear control values of squareNet, so they are
    // the same functions of s and r for whatever height or degree a case uses.
    return {std::move(fnPos), std::move(fnNormal),
            [](double s, double r) { return TsgColorRGB{static_cast<float>(s), static_cast<float>(r), 0.5f}; },
            [](double s, double r) { return TsgVector2f{static_cast<float>(s), static_cast<float>(r)}; }};
}

TEST(TsgBezierRectangle, GridValuesAreThePatchPolynomial)
{
    struct Case {
        const char* m_sName;
        int m_iDegree;
        std::function<double(int, int)> m_fnZ;
        Surface m_surface;
    };
    // Heights whose Bezier coefficients make z = s^2 r (degree 2) and
    // z = s^3 r (degree 3); normals are (-dz/ds, -dz/dr, 1).
    const Case aCases[] = {
        {"flat degree 2", 2, [](int, int) { return 0.0; },
         linearAttributes([](double s, double r) { return v3(s, r, 0); },
                          [](double, double) { return v3(0, 0, 1); })},
        {"degree 2, z = s^2 r", 2, [](int i, int j) { return j == 2 ? i / 2.0 : 0.0; },
         linearAttributes([](double s, double r) { return v3(s, r, s * s * r); },
                          [](double s, double r) { return v3(-2 * s * r, -s * s, 1); })},
        {"degree 3, z = s^3 r", 3, [](int i, int j) { return j == 3 ? i / 3.0 : 0.0; },
         linearAttributes([](double s, double r) { return v3(s, r, s * s * s * r); },
                          [](double s, double r) { return v3(-3 * s * s * r, -s * s * s, 1); })},
        {"degree 3, z = r^2 (1 - s)", 3,
         [](int i, int j) { return (i >= 2 ? (i == 2 ? 1.0 / 3.0 : 1.0) : 0.0) * (1.0 - j / 3.0); },
         linearAttributes([](double s, double r) { return v3(s, r, r * r * (1 - s)); },
                          [](double s, double r) { return v3(r * r, -2 * r * (1 - s), 1); })},
    };
    for (const Case& c : aCases) {
        // A patch of degree n reads (n + 1)^2 points: 9 for degree 2 and 16 for degree 3.
        const int iCount = (c.m_iDegree + 1) * (c.m_iDegree + 1);
        TsgBezierPatch* pPatch = c.m_iDegree == 2 ? static_cast<TsgBezierPatch*>(new TsgBezierRectangle2(newIndices(iota(0, iCount))))
                                                  : new TsgBezierRectangle3(newIndices(iota(0, iCount)));
        auto spMesh = makeMesh(squareNet(c.m_iDegree, c.m_fnZ), {pPatch});
        for (int iLevel = 0; iLevel <= 2; ++iLevel) {
            ASSERT_TRUE(spMesh->SetTessellationLevel(iLevel));
            const int iN = 1 << iLevel;
            ASSERT_EQ(spMesh->GetOutputMesh()->GetVertexQuantity(), (iN + 1) * (iN + 1));
            ASSERT_EQ(spMesh->GetOutputMesh()->GetTriangleQuantity(), 2 * iN * iN);
            expectGrid(*spMesh->GetOutputMesh(), 0, squareParams(iLevel), c.m_surface,
                       std::string(c.m_sName) + " level " + std::to_string(iLevel));
        }
    }
}

TEST(TsgBezierRectangle, HandComputedValuesOfABump)
{
    // Only the centre point is raised: z = 4 s(1-s) r(1-r).
    auto spMesh = makeMesh(squareNet(2, [](int i, int j) { return i == 1 && j == 1 ? 1.0 : 0.0; }),
                           {new TsgBezierRectangle2(newIndices(iota(0, 9)))});
    ASSERT_TRUE(spMesh->SetTessellationLevel(2));
    // Level 2 has five vertices in a row, so vertex 12 is row 2, column 2. At vertex 11 the
    // formula gives 4 * (1/4 * 3/4) * (1/2 * 1/2) = 0.1875.
    const auto& aP = spMesh->GetOutputMesh()->GetVertexContainer()->GetArray();
    const auto& aN = spMesh->GetOutputMesh()->GetNormalContainer()->GetArray();
    expectNear(aP[12], {0.5f, 0.5f, 0.25f});    // centre
    expectNear(aP[11], {0.25f, 0.5f, 0.1875f}); // (s 1/4, r 1/2)
    expectNear(aP[1], {0.25f, 0.0f, 0.0f});     // on the flat edge
    expectNear(aN[12], {0.0f, 0.0f, 1.0f});
    // At (s 0, r 1/2): dS/ds = (1, 0, 1), dS/dr = (0, 1, 0).
    const float fHalf = std::sqrt(0.5f);
    // The cross product (1, 0, 1) x (0, 1, 0) is (-1, 0, 1), and scaling it to unit length gives
    // the square root of one half.
    expectNear(aN[10], {-fHalf, 0.0f, fHalf});
}

TEST(TsgBezierRectangle, LevelZeroTrianglesAndCorners)
{
    auto spMesh = makeMesh(squareNet(3, [](int i, int j) { return i * 4 + j; }),
                           {new TsgBezierRectangle3(newIndices(iota(0, 16)))});
    // No level is set here, so this also shows that makeMesh returns a mesh already tessellated at
    // level 0. The heights equal the control point numbers, so the corners must read 0, 3, 12 and
    // 15.
    EXPECT_EQ(outputIndices(*spMesh->GetOutputMesh()), (std::vector<std::int32_t>{0, 1, 2, 1, 3, 2}));
    const auto& aP = spMesh->GetOutputMesh()->GetVertexContainer()->GetArray();
    ASSERT_EQ(aP.size(), 4u);
    // Corners are the control points exactly.
    EXPECT_EQ(aP[0].z, 0.0f);
    EXPECT_EQ(aP[1].z, 3.0f);
    EXPECT_EQ(aP[2].z, 12.0f);
    EXPECT_EQ(aP[3].z, 15.0f);
}

TEST(TsgBezierRectangle, LevelOneTriangleOrder)
{
    auto spMesh = makeMesh(squareNet(2, [](int, int) { return 0.0; }), {new TsgBezierRectangle2(newIndices(iota(0, 9)))});
    ASSERT_TRUE(spMesh->SetTessellationLevel(1));
    // Cells go row by row, two triangles to a cell: (a, a+1, a+3) and (a+1, a+4, a+3) for first
    // vertex a in rows three wide. The pick test for meshes counts triangles in this order.
    EXPECT_EQ(outputIndices(*spMesh->GetOutputMesh()),
              (std::vector<std::int32_t>{0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 3, 4, 6, 4, 7, 6, 4, 5, 7, 5, 8, 7}));
}

TEST(TsgBezierRectangle, CollapsedCornerHasNoNormal)
{
    BezierNet net = squareNet(2, [](int, int) { return 0.0; });
    // Moving point 1 onto point 0 makes dS/ds vanish at the first corner, so the cross product has
    // no length to divide by. The normal must then be zero rather than not a number.
    net.m_aPos[1] = net.m_aPos[0];
    auto spMesh = makeMesh(net, {new TsgBezierRectangle2(newIndices(iota(0, 9)))});
    expectNear(spMesh->GetOutputMesh()->GetNormalContainer()->GetArray()[0], {0.0f, 0.0f, 0.0f});
    // The opposite corner takes its derivatives from points 5, 7 and 8, which have not moved, and
    // keeps its upright normal.
    expectNear(spMesh->GetOutputMesh()->GetNormalContainer()->GetArray()[3], {0.0f, 0.0f, 1.0f});
}

} // namespace
