// Normals of large random meshes against a plain evaluation of the smoothing
// rule: a face normal goes to every vertex at each corner's position whose
// own group is the face's group (group 0: to the corners only).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "engine/geometry/tsg_tri_mesh.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

namespace {

struct RandomMesh {
    Points aP;
    std::vector<std::int32_t> aIndex;
    std::vector<std::int32_t> aGroups;
};

// Positions on a coarse unit-sized lattice, so that many vertices share one,
// with -0 beside +0 and some degenerate triangles. With bEveryVertexGrouped
// no triangle is in group 0 and the first corners name every vertex in
// turn, so each vertex takes a key's sum.
RandomMesh MakeRandomMesh(std::uint32_t uSeed, int iVertices, int iTriangles, bool bStrip,
                          bool bEveryVertexGrouped = false)
{
    std::mt19937 rng(uSeed);
    std::uniform_int_distribution<int> lattice(-4, 4);
    std::uniform_int_distribution<int> vertex(0, iVertices - 1);
    std::uniform_int_distribution<int> group(bEveryVertexGrouped ? 1 : 0, 3);
    std::uniform_int_distribution<int> percent(0, 99);
    RandomMesh m;
    for (int v = 0; v < iVertices; ++v) {
        auto coord = [&] {
            const int i = lattice(rng);
            return i == 0 && percent(rng) < 50 ? -0.0f : 0.25f * static_cast<float>(i);
        };
        const float x = coord();
        const float y = coord();
        const float z = coord();
        m.aP.push_back({x, y, z});
    }
    const int iCorners = bStrip ? iTriangles + 2 : 3 * iTriangles;
    for (int i = 0; i < iCorners; ++i) {
        m.aIndex.push_back(bEveryVertexGrouped && i < iVertices ? i : vertex(rng));
    }
    if (!bStrip && !bEveryVertexGrouped) {
        for (int i = 0; i + 2 < iCorners; i += 3) {
            if (percent(rng) < 3) {
                m.aIndex[static_cast<std::size_t>(i + 1)] = m.aIndex[static_cast<std::size_t>(i)];
            }
        }
    }
    for (int i = 0; i < iTriangles; ++i) {
        m.aGroups.push_back(group(rng));
    }
    return m;
}

// Per triangle the vertices its face normal goes to, in the order of the
// rule (corner by corner, each position's vertices ascending); absent for a
// degenerate triangle.
std::vector<std::optional<std::vector<int>>> ReferenceLists(const RandomMesh& m, bool bStrip)
{
    const int iTriangles = static_cast<int>(m.aGroups.size());
    auto corners = [&](int i, int& a, int& b, int& c) {
        const std::size_t u = static_cast<std::size_t>(bStrip ? i : 3 * i);
        a = m.aIndex[u];
        b = m.aIndex[u + 1];
        c = m.aIndex[u + 2];
    };
    std::vector<std::int32_t> aVertexGroup(m.aP.size(), 0);
    for (int i = 0; i < iTriangles; ++i) {
        int a, b, c;
        corners(i, a, b, c);
        if (a != b && b != c && a != c) {
            for (int v : {a, b, c}) {
                aVertexGroup[static_cast<std::size_t>(v)] = m.aGroups[static_cast<std::size_t>(i)];
            }
        }
    }
    // Float keys compare with <, so -0 and +0 fall together.
    std::map<std::tuple<float, float, float, std::int32_t>, std::vector<int>> aAt;
    for (std::size_t v = 0; v < m.aP.size(); ++v) {
        aAt[{m.aP[v].x, m.aP[v].y, m.aP[v].z, aVertexGroup[v]}].push_back(static_cast<int>(v));
    }
    std::vector<std::optional<std::vector<int>>> aLists;
    for (int i = 0; i < iTriangles; ++i) {
        int a, b, c;
        corners(i, a, b, c);
        if (a == b || b == c || a == c) {
            aLists.emplace_back();
            continue;
        }
        std::vector<int> aList;
        const std::int32_t iGroup = m.aGroups[static_cast<std::size_t>(i)];
        for (int iCorner : {a, b, c}) {
            if (iGroup == 0) {
                aList.push_back(iCorner);
                continue;
            }
            const TsgVector3f& p = m.aP[static_cast<std::size_t>(iCorner)];
            auto it = aAt.find({p.x, p.y, p.z, iGroup});
            if (it != aAt.end()) {
                aList.insert(aList.end(), it->second.begin(), it->second.end());
            }
        }
        aLists.emplace_back(std::move(aList));
    }
    return aLists;
}

// Each face normal, unnormalised, added to the vertices of its triangle's
// list in the list's order.
std::vector<TsgVector3f> ReferenceNormals(const RandomMesh& m, bool bStrip)
{
    const auto aLists = ReferenceLists(m, bStrip);
    std::vector<TsgVector3f> aN(m.aP.size(), TsgVector3f{0, 0, 0});
    for (std::size_t i = 0; i < aLists.size(); ++i) {
        if (!aLists[i]) {
            continue;
        }
        const std::size_t u = bStrip ? i : 3 * i;
        const TsgVector3f& pa = m.aP[static_cast<std::size_t>(m.aIndex[u])];
        TsgVector3f e1 = m.aP[static_cast<std::size_t>(m.aIndex[u + 1])] - pa;
        TsgVector3f e2 = m.aP[static_cast<std::size_t>(m.aIndex[u + 2])] - pa;
        if (bStrip && (i & 1) != 0) {
            std::swap(e1, e2);
        }
        const TsgVector3f n = e1.Cross(e2);
        for (int v : *aLists[i]) {
            aN[static_cast<std::size_t>(v)] += n;
        }
    }
    return aN;
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

int CountDiffering(const std::vector<TsgVector3f>& aN, const std::vector<TsgVector3f>& aExpected)
{
    int iDiffering = 0;
    for (std::size_t v = 0; v < aN.size(); ++v) {
        if (!SameBits(aN[v].x, aExpected[v].x) || !SameBits(aN[v].y, aExpected[v].y) ||
            !SameBits(aN[v].z, aExpected[v].z)) {
            ++iDiffering;
        }
    }
    return iDiffering;
}

TEST(TsgTriMeshRandom, NormalsEqualThePlainEvaluationBitForBit)
{
    struct Case {
        std::uint32_t uSeed;
        int iVertices;
        int iTriangles;
        bool bStrip;
        bool bEveryVertexGrouped;
    };
    // In one thread, so the later meshes find the position table of the
    // earlier, larger ones.
    const Case aCases[] = {
        {1, 3000, 5000, false, false},
        {2, 30000, 60000, false, false},
        {3, 20000, 40000, true, false},
        {4, 200, 2000, false, false},  // few vertices: long lists
        {5, 30000, 20000, false, true},
        {6, 20000, 40000, true, true},
        {7, 300, 2000, false, true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.uSeed);
        const RandomMesh m = MakeRandomMesh(c.uSeed, c.iVertices, c.iTriangles, c.bStrip, c.bEveryVertexGrouped);
        TsgSmartPointer<TsgTriMesh> sp =
            new TsgTriMesh(c.iVertices, newPoints(m.aP), nullptr, nullptr, nullptr, c.iTriangles, newInts(m.aIndex),
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, newInts(m.aGroups));
        sp->SetPrimitiveType(c.bStrip ? TsgTriMesh::TRIANGLE_STRIP : TsgTriMesh::TRIANGLES);
        ASSERT_TRUE(sp->IsConsistent());
        sp->PrepareAfterLoad();
        ASSERT_TRUE(TsgGeometry::IsFilled(sp->GetNormalContainer()));
        const auto& aN = sp->GetNormalContainer()->GetArray();
        const auto aExpected = ReferenceNormals(m, c.bStrip);
        ASSERT_EQ(aN.size(), aExpected.size());
        EXPECT_EQ(CountDiffering(aN, aExpected), 0);
        // Again into the array the first computation made.
        sp->RecomputeModelNormals();
        EXPECT_EQ(CountDiffering(aN, aExpected), 0);
    }
}

TEST(TsgTriMeshRandom, ListsVisitTheRuleInItsOrder)
{
    for (bool bStrip : {false, true}) {
        SCOPED_TRACE(bStrip);
        const int iVertices = 400;
        const int iTriangles = 3000;
        const RandomMesh m = MakeRandomMesh(bStrip ? 12 : 11, iVertices, iTriangles, bStrip);
        TsgSmartPointer<TsgTriMesh> sp =
            new TsgTriMesh(iVertices, newPoints(m.aP), nullptr, nullptr, nullptr, iTriangles, newInts(m.aIndex),
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, newInts(m.aGroups));
        sp->SetPrimitiveType(bStrip ? TsgTriMesh::TRIANGLE_STRIP : TsgTriMesh::TRIANGLES);
        sp->BuildSmoothingLists();
        const auto& lists = sp->GetSmoothingLists();
        const auto aExpected = ReferenceLists(m, bStrip);
        ASSERT_EQ(lists.size(), aExpected.size());
        int iDiffering = 0;
        for (std::size_t t = 0; t < aExpected.size(); ++t) {
            if (!aExpected[t]) {
                iDiffering += lists[t] == nullptr ? 0 : 1;
                continue;
            }
            std::vector<int> aList;
            if (!(lists[t] == nullptr)) {
                lists[t].ForEach([&](std::int32_t v) { aList.push_back(v); });
            }
            iDiffering += lists[t] == nullptr || aList != *aExpected[t] ? 1 : 0;
        }
        EXPECT_EQ(iDiffering, 0);
        // Freed lists stay counted, each one empty.
        sp->FreeSmoothingLists();
        ASSERT_EQ(lists.size(), aExpected.size());
        for (std::size_t t = 0; t < aExpected.size(); ++t) {
            ASSERT_TRUE(lists[t] == nullptr);
        }
    }
}

TEST(TsgTriMeshRandom, KeptListsGiveTheSameNormalsOnEveryRecomputation)
{
    // Normals recomputed per frame over moving vertices reuse the lists; a
    // doubling keeps every coincidence (and -0), so the rule's answer for
    // the moved mesh is the plain evaluation on it.
    const RandomMesh m = MakeRandomMesh(21, 2000, 8000, false);
    TsgSmartPointer<TsgTriMesh> sp =
        new TsgTriMesh(2000, newPoints(m.aP), nullptr, nullptr, nullptr, 8000, newInts(m.aIndex), nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, newInts(m.aGroups));
    sp->RecomputeModelNormals();
    const auto aFirst = sp->GetNormalContainer()->GetArray();
    EXPECT_EQ(CountDiffering(aFirst, ReferenceNormals(m, false)), 0);
    sp->RecomputeModelNormals();
    EXPECT_EQ(CountDiffering(sp->GetNormalContainer()->GetArray(), aFirst), 0);
    RandomMesh moved = m;
    for (TsgVector3f& p : moved.aP) {
        p = p * 2.0f;
    }
    sp->GetVertexContainer()->GetArray() = moved.aP;
    sp->RecomputeModelNormals();
    EXPECT_EQ(CountDiffering(sp->GetNormalContainer()->GetArray(), ReferenceNormals(moved, false)), 0);
}

TEST(TsgTriMeshRandom, NanPositionsTakeNoSharedNormal)
{
    // Vertices 0 and 1 share a NaN position: being unequal to itself, it
    // collects nothing; the finite corners still smooth with each other.
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    const Points aP = {{fNan, 0, 0}, {fNan, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}};
    TsgSmartPointer<TsgTriMesh> sp =
        new TsgTriMesh(6, newPoints(aP), nullptr, nullptr, nullptr, 2, newInts({0, 2, 3, 1, 4, 5}), nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, newInts({1, 1}));
    sp->RecomputeModelNormals();
    const auto& aN = sp->GetNormalContainer()->GetArray();
    EXPECT_EQ(aN[0].x, 0.0f);
    EXPECT_EQ(aN[1].x, 0.0f);
    EXPECT_TRUE(aN[2].z != aN[2].z);  // two NaN faces summed
}

} // namespace
