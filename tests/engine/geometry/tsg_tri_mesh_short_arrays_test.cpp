// Randomly spoiled meshes (arrays cut short but not empty, indices naming no
// vertex, index or group arrays shorter than the triangles need) saved
// beside a whole one: the load keeps both as they are (counts past every
// array they size clamped to them), and every reader of
// the arrays (preparation, normals, bound, pick, triangle access, clone,
// draw) takes only what they hold. The sanitizer build reads every access.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "tests/engine/core/tsg_stream_round_trip.h"
#include "tests/engine/geometry/geometry_test_helpers.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

struct SpoiledMeshS {
    int iVertices = 0;
    int iTriangles = 0;
    bool bStrip = false;
    Points aP, aN;
    std::vector<TsgColorRGB> aColors;
    std::vector<TsgVector2f> aCoords;
    std::vector<std::int32_t> aIndex, aGroups;
};

SpoiledMeshS MakeSpoiledMesh(std::uint32_t uSeed)
{
    std::mt19937 rng(uSeed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SpoiledMeshS m;
    m.iVertices = pick(3, 40);
    m.iTriangles = pick(1, 30);
    m.bStrip = pick(0, 3) == 0;
    for (int v = 0; v < m.iVertices; ++v) {
        m.aP.push_back({0.5f * pick(-4, 4), 0.5f * pick(-4, 4), 0.5f * pick(-4, 4)});
        m.aN.push_back({0, 0, 1});
        m.aColors.push_back(TsgColorRGB(1, 0.5f, 0.25f));
        m.aCoords.push_back(TsgVector2f(0.1f * v, 0.2f));
    }
    const int iCorners = m.bStrip ? m.iTriangles + 2 : 3 * m.iTriangles;
    for (int i = 0; i < iCorners; ++i)
        m.aIndex.push_back(pick(0, m.iVertices - 1));
    if (pick(0, 1) == 0) {
        for (int t = 0; t < m.iTriangles; ++t)
            m.aGroups.push_back(pick(0, 2));
    }
    // At least one spoil; each array is cut to at least one entry.
    bool bSpoiled = false;
    while (!bSpoiled) {
        auto cut = [&](auto& a) {
            if (a.size() > 1 && pick(0, 3) == 0) {
                a.resize(static_cast<std::size_t>(pick(1, static_cast<int>(a.size()) - 1)));
                bSpoiled = true;
            }
        };
        cut(m.aP);
        cut(m.aN);
        cut(m.aColors);
        cut(m.aCoords);
        cut(m.aIndex);
        cut(m.aGroups);
        if (pick(0, 2) == 0) {
            const int iBad = pick(1, 3);
            for (int k = 0; k < iBad && !m.aIndex.empty(); ++k) {
                m.aIndex[static_cast<std::size_t>(pick(0, static_cast<int>(m.aIndex.size()) - 1))] =
                    pick(0, 1) == 0 ? m.iVertices + pick(0, 5) : -1 - pick(0, 5);
            }
            bSpoiled = true;
        }
    }
    return m;
}

TsgSmartPointer<TsgTriMesh> Build(const SpoiledMeshS& m)
{
    auto* pColors = new TsgSmartColorRGBDataContainer;
    pColors->GetArray() = m.aColors;
    auto* pCoords = new TsgSmartVector2fDataContainer;
    pCoords->GetArray() = m.aCoords;
    TsgSmartPointer<TsgTriMesh> sp =
        new TsgTriMesh(m.iVertices, newPoints(m.aP), newPoints(m.aN), pColors, pCoords, m.iTriangles,
                       newInts(m.aIndex), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, newInts(m.aGroups));
    sp->SetPrimitiveType(m.bStrip ? TsgTriMesh::TRIANGLE_STRIP : TsgTriMesh::TRIANGLES);
    return sp;
}

// The counts a load keeps, told from the spoil: the vertices as the most
// entries of any array saved (normals are not beside groups), the
// triangles as many as the indices or the groups hold.
int LoadedVertices(const SpoiledMeshS& m)
{
    const std::size_t uNormals = m.aGroups.empty() ? m.aN.size() : 0;
    const std::size_t uMost = std::max({m.aP.size(), uNormals, m.aColors.size(), m.aCoords.size()});
    return std::min(m.iVertices, static_cast<int>(uMost));
}

int LoadedTriangles(const SpoiledMeshS& m)
{
    const int iIndexed = m.bStrip ? std::max(static_cast<int>(m.aIndex.size()) - 2, 0)
                                  : static_cast<int>(m.aIndex.size()) / 3;
    return std::min(m.iTriangles, std::max(iIndexed, static_cast<int>(m.aGroups.size())));
}

// The triangles drawn and picked, told without the mesh: those of the
// loaded count whose corners are there and name a vertex the positions
// hold.
std::vector<std::int32_t> DrawnTriangles(const SpoiledMeshS& m)
{
    const int iVertices = std::min(LoadedVertices(m), static_cast<int>(m.aP.size()));
    std::vector<std::int32_t> aDrawn;
    for (int t = 0; t < LoadedTriangles(m); ++t) {
        const std::size_t uFirst = static_cast<std::size_t>(m.bStrip ? t : 3 * t);
        if (uFirst + 2 >= m.aIndex.size())
            break;
        if (std::all_of(m.aIndex.begin() + static_cast<std::ptrdiff_t>(uFirst),
                        m.aIndex.begin() + static_cast<std::ptrdiff_t>(uFirst + 3),
                        [&](std::int32_t i) { return i >= 0 && i < iVertices; }))
            aDrawn.push_back(t);
    }
    return aDrawn;
}

TEST(TsgTriMeshShortArrays, SpoiledMeshesLoadAsTheyAreAndAreReadOnlyWithinTheirArrays)
{
    const Points aQuad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    int iDrawable = 0;
    int iClamped = 0;
    for (std::uint32_t uSeed = 0; uSeed < 200; ++uSeed) {
        SCOPED_TRACE(uSeed);
        const SpoiledMeshS m = MakeSpoiledMesh(uSeed);
        TsgSmartPointer<TsgTriMesh> spSaved = Build(m);
        TsgSmartPointer<TsgTriMesh> spWhole = new TsgTriMesh(4, newPoints(aQuad), nullptr, nullptr, nullptr, 2,
                                                             newInts({0, 1, 2, 2, 1, 3}), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, newInts({1, 1}));
        std::vector<std::uint8_t> aBytes;
        {
            TsgStream out;
            out.Insert(spSaved.Get());
            out.Insert(spWhole.Get());
            ASSERT_TRUE(out.SaveToBuffer(aBytes));
        }
        TsgStream in;
        ASSERT_TRUE(in.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
        ASSERT_EQ(in.GetObjectCount(), 2);
        auto* pMesh = TsgObject::CastTo<TsgTriMesh>(in.GetObjectAt(0));
        auto* pWhole = TsgObject::CastTo<TsgTriMesh>(in.GetObjectAt(1));
        ASSERT_NE(pMesh, nullptr);
        ASSERT_NE(pWhole, nullptr);
        // As it was saved, but for counts past every array they size.
        EXPECT_EQ(pMesh->GetVertexQuantity(), LoadedVertices(m));
        EXPECT_EQ(pMesh->GetTriangleQuantity(), LoadedTriangles(m));
        EXPECT_EQ(pMesh->GetVertexContainer()->GetArray().size(), m.aP.size());
        EXPECT_EQ(pMesh->GetColorContainer()->GetArray().size(), m.aColors.size());
        EXPECT_EQ(pMesh->GetTextureContainer(0)->GetArray().size(), m.aCoords.size());
        EXPECT_EQ(pMesh->GetIndexContainer()->GetArray(), m.aIndex);
        EXPECT_EQ(TsgGeometry::IsFilled(pMesh->GetSmoothingGroupContainer()), !m.aGroups.empty());

        in.RegisterTopLevel();
        in.Prepare();
        in.ClearRegistration();
        iClamped += LoadedVertices(m) != m.iVertices || LoadedTriangles(m) != m.iTriangles ? 1 : 0;
        const std::vector<std::int32_t> aDrawn = DrawnTriangles(m);
        const TsgTriMesh::DrawnTriangles& drawn = pMesh->GetDrawnTriangles();
        EXPECT_EQ(drawn.GetCount(), aDrawn.size());
        if (!drawn.IsWhole()) {
            EXPECT_EQ(drawn.GetTriangles(), aDrawn);
        }
        iDrawable += drawn.IsWhole() ? 1 : 0;
        pMesh->RecomputeModelNormals();
        pMesh->RecomputeModelNormals();
        pMesh->RefreshModelBound();
        // The bound holds the positions there are.
        const TsgSphere& kBound = pMesh->GetModelBound();
        const std::size_t uHeld = std::min(m.aP.size(), static_cast<std::size_t>(m.iVertices));
        for (std::size_t v = 0; v < uHeld; ++v)
            EXPECT_LE((m.aP[v] - kBound.m_vCenter).Length(), kBound.m_fRadius * 1.0001f + 1e-4f) << v;
        TsgSpatial::PickArray aPicks;
        pMesh->UpdateWorldTransform(0.0f);
        for (float x : {-1.0f, 0.0f, 0.5f, 1.5f})
            pMesh->Pick({x, 0.25f, -10.0f}, {0, 0, 1}, aPicks);
        // A pick hits only the drawn triangles.
        for (const auto& pPick : aPicks) {
            const std::int32_t t = static_cast<TsgTriMesh::PickRecord*>(pPick.get())->m_iTriangle;
            EXPECT_TRUE(std::binary_search(aDrawn.begin(), aDrawn.end(), t)) << "picked triangle " << t;
        }
        // Its save loads back and saves the same.
        const char* sFault = saveFault(in);
        EXPECT_EQ(sFault, nullptr) << sFault;
        for (std::int32_t t = -1; t <= m.iTriangles; ++t) {
            try {
                TsgVector3f a, b, c;
                pMesh->GetTriangle(t, a, b, c);
                std::int32_t i0, i1, i2;
                pMesh->GetTriangleIndices(t, i0, i1, i2);
            } catch (const std::out_of_range&) {
            }
        }
        TsgSmartPointer<TsgObject> spClone = pMesh->CloneShared();
        static_cast<TsgTriMesh*>(spClone.Get())->RecomputeModelNormals();
        TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
        FakeRenderer renderer;
        renderer.m_pCamera = spCamera.Get();
        TsgSpatial::PropagateRenderState(nullptr, pMesh);
        TsgSpatial::DrawIfVisible(&renderer, pMesh);

        // The whole mesh beside it keeps what it had.
        EXPECT_TRUE(pWhole->GetDrawnTriangles().IsWhole());
        ASSERT_TRUE(TsgGeometry::IsFilled(pWhole->GetNormalContainer()));
        EXPECT_EQ(pWhole->GetNormalContainer()->GetArray().size(), aQuad.size());
        expectNear(pWhole->GetNormalContainer()->GetArray()[1], {0, 0, 2});
    }
    EXPECT_GT(iDrawable, 10) << "some spoils leave the drawn indices whole";
    EXPECT_LT(iDrawable, 190) << "most spoils touch them";
    EXPECT_GT(iClamped, 10) << "some spoils leave counts past every array";
}

}  // namespace
