// Indices on their way to GL: a geometry that rewrites indices it shares
// with another mesh (a level-of-detail mesh walking its records, a terrain
// page rebuilding) leaves the other's as they were, no mesh hands GL an
// index past the vertices its arrays were pointed at, and what a caller
// writes, through any reference or under a buffer made before, is what GL
// draws.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/render/opengl/tsg_opengl_buffer_objects.h"
#include "mesh_scene_fixture.h"

namespace {

// Every indexed draw of the program passes here: what the indices were and
// which positions they were drawn over.
struct DrawnElements {
    const void* m_pPositions = nullptr;
    std::int64_t m_iMin = 0;
    std::int64_t m_iMax = 0;
    // How many positions the bound vertex buffer holds; -1 without one.
    std::int64_t m_iBufferPositions = -1;
};
std::vector<DrawnElements> g_aDrawn;
// Only this file's tests record what they draw; the program's others draw
// straight through.
bool g_bRecording = false;
// A recorded draw reaching this index, or past its vertex buffer, is kept
// from GL: the test fails instead of the process.
std::int64_t g_iForwardBelow = INT64_MAX;

std::int64_t boundPositions()
{
    GLint iVertexBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &iVertexBuffer);
    if (iVertexBuffer == 0) {
        return -1;
    }
    GLint iArrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &iArrayBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(iVertexBuffer));
    GLint iSize = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &iSize);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(iArrayBuffer));
    return iSize / static_cast<GLint>(3 * sizeof(float));
}

// True when the draw may go on to GL.
bool recordDraw(GLsizei iCount, GLenum eType, const void* pIndices)
{
    if (eType != GL_UNSIGNED_INT || iCount <= 0) {
        return true;
    }
    std::vector<std::uint32_t> aIndex(static_cast<std::size_t>(iCount));
    GLint iElementBuffer = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &iElementBuffer);
    if (iElementBuffer != 0) {
        glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, reinterpret_cast<GLintptr>(pIndices),
                           static_cast<GLsizeiptr>(aIndex.size() * 4), aIndex.data());
    } else {
        std::memcpy(aIndex.data(), pIndices, aIndex.size() * 4);
    }
    GLint iVertexBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &iVertexBuffer);
    void* pPositions = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pPositions);
    const auto [itMin, itMax] = std::minmax_element(aIndex.begin(), aIndex.end());
    // As GL reads them: unsigned.
    const DrawnElements drawn{iVertexBuffer != 0 ? nullptr : pPositions, *itMin, *itMax, boundPositions()};
    g_aDrawn.push_back(drawn);
    return drawn.m_iMax < g_iForwardBelow && (drawn.m_iBufferPositions < 0 || drawn.m_iMax < drawn.m_iBufferPositions);
}

}  // namespace

extern "C" void glDrawElements(GLenum eMode, GLsizei iCount, GLenum eType, const void* pIndices)
{
    using Draw = void (*)(GLenum, GLsizei, GLenum, const void*);
    static const auto pDraw = reinterpret_cast<Draw>(dlsym(RTLD_NEXT, "glDrawElements"));
    if (!g_bRecording || recordDraw(iCount, eType, pIndices)) {
        pDraw(eMode, iCount, eType, pIndices);
    }
}

namespace {

class TsgOpenGLSharedIndicesGL : public MeshSceneGL {
protected:
    void SetUp() override
    {
        MeshSceneGL::SetUp();
        g_aDrawn.clear();
        g_bRecording = true;
        m_spCamera->SetFrame({0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    }
    void TearDown() override
    {
        g_bRecording = false;
        g_iForwardBelow = INT64_MAX;
        g_aDrawn.clear();
        MeshSceneGL::TearDown();
    }

    // The largest index drawn over the mesh's positions, -1 when none was.
    static std::int64_t LargestDrawnOver(const TsgTriMesh& mesh)
    {
        std::int64_t iLargest = -1;
        for (const DrawnElements& drawn : g_aDrawn) {
            if (drawn.m_pPositions == mesh.GetVertexContainer()->GetData()) {
                iLargest = std::max(iLargest, drawn.m_iMax);
            }
        }
        return iLargest;
    }

    // A mesh of three positions at z = -2 over the given indices, both faces.
    static TsgSmartPointer<TsgTriMesh> Triangle(TsgSmartIntDataContainer* pIndices, std::int32_t iTriangles)
    {
        auto* pVertices = new TsgSmartVector3fDataContainer;
        pVertices->GetArray() = {{-0.5f, -0.5f, -2.0f}, {0.5f, -0.5f, -2.0f}, {0.0f, 0.5f, -2.0f}};
        TsgSmartPointer<TsgTriMesh> spMesh = new TsgTriMesh(3, pVertices, nullptr, nullptr, nullptr, iTriangles,
                                                            pIndices, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr);
        spMesh->AttachEffect(new TsgEffectModel);
        return spMesh;
    }
};

// Mesh B, 3 positions and two triangles (0, 1, 2) and (2, 1, 0), shares
// its index container with A, a geometry that rewrites it when drawn.
struct SharingCase {
    const char* m_sName;
    // Makes A over the shared container, whose first six entries B draws.
    TsgSmartPointer<TsgTriMesh> (*m_pMakeA)(TsgSmartIntDataContainer*& pShared);
    // What the loaded A needs before its frame rewrites.
    void (*m_pPrepare)(TsgTriMesh& a, TsgRenderer& renderer);
};

constexpr std::int32_t CLOD_POSITIONS = 8;

const SharingCase SHARING_CASES[] = {
    {"a level-of-detail mesh whose record 1 collapses index 0 onto its last vertex",
     [](TsgSmartIntDataContainer*& pShared) -> TsgSmartPointer<TsgTriMesh> {
         pShared = new TsgSmartIntDataContainer;
         pShared->GetArray() = {0, 1, 2, 2, 1, 0, 5, 6, 7};
         auto* pVertices = new TsgSmartVector3fDataContainer(CLOD_POSITIONS);
         for (std::int32_t i = 0; i < CLOD_POSITIONS; ++i) {
             pVertices->GetArray()[static_cast<std::size_t>(i)] = {0.1f * static_cast<float>(i), 0.0f, -3.0f};
         }
         std::vector<TsgClodMesh::CollapseRecord> aRecords(2);
         aRecords[0] = {-1, -1, CLOD_POSITIONS, 3, {}};
         aRecords[1] = {CLOD_POSITIONS - 1, 0, CLOD_POSITIONS, 3, {0}};
         TsgSmartPointer<TsgTriMesh> spA =
             new TsgClodMesh(CLOD_POSITIONS, pVertices, nullptr, nullptr, nullptr, 3, pShared, std::move(aRecords));
         static_cast<TsgClodMesh*>(spA.Get())->SetTargetRecord(1);
         return spA;
     },
     [](TsgTriMesh& a, TsgRenderer&) {
         ASSERT_EQ(static_cast<TsgClodMesh&>(a).GetCurrentRecord(), 0);
         ASSERT_EQ(static_cast<TsgClodMesh&>(a).GetTargetRecord(), 1);
     }},
    {"a terrain page of 3 x 3 samples, rebuilt after its camera pass",
     [](TsgSmartIntDataContainer*& pShared) -> TsgSmartPointer<TsgTriMesh> {
         std::vector<std::uint16_t> aHeights(9);
         for (std::size_t i = 0; i < aHeights.size(); ++i) {
             aHeights[i] = static_cast<std::uint16_t>(i * 7000);
         }
         TsgSmartPointer<TsgTriMesh> spA = new TsgTerrainPage(3, aHeights, -2.0f, -2.0f, -4.5f, -4.0f, 2.0f);
         pShared = spA->GetIndexContainer();
         const std::int32_t aiDrawnByB[] = {0, 1, 2, 2, 1, 0};
         std::copy(std::begin(aiDrawnByB), std::end(aiDrawnByB), pShared->GetArray().begin());
         return spA;
     },
     [](TsgTriMesh& a, TsgRenderer& renderer) {
         auto& page = static_cast<TsgTerrainPage&>(a);
         page.ResetQueue();
         page.UpdateLod(&renderer, {0.1f, 0.1f, 0.0f}, {0, 0, -1}, false);
     }},
};

TEST_F(TsgOpenGLSharedIndicesGL, ARewriteLeavesTheIndicesAnotherMeshDraws)
{
    for (const SharingCase& shape : SHARING_CASES) {
        SCOPED_TRACE(shape.m_sName);
        g_aDrawn.clear();
        TsgSmartIntDataContainer* pShared = nullptr;
        TsgSmartPointer<TsgTriMesh> spA = shape.m_pMakeA(pShared);
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        spRoot->AttachChild(spA.Get());
        spRoot->AttachChild(Triangle(pShared, 2).Get());

        // Written and loaded by the stream: A and B share one container.
        TsgSmartPointer<TsgNode> spLoaded = TsgObject::CastTo<TsgNode>(SavedAndLoaded(spRoot.Get()).Get());
        ASSERT_TRUE(spLoaded);
        auto* pA = TsgObject::CastTo<TsgTriMesh>(spLoaded->GetChild(0).Get());
        auto* pB = TsgObject::CastTo<TsgTriMesh>(spLoaded->GetChild(1).Get());
        ASSERT_TRUE(pA != nullptr && pB != nullptr);
        ASSERT_EQ(pA->GetIndexContainer(), pB->GetIndexContainer());
        const std::vector<std::int32_t> aBefore = std::as_const(*pB->GetIndexContainer()).GetArray();
        shape.m_pPrepare(*pA, *m_spRenderer);
        if (HasFatalFailure()) {
            return;
        }

        DrawFrame(spLoaded.Get());
        EXPECT_GT(pA->GetTriangleQuantity(), 0);
        EXPECT_NE(std::as_const(*pA->GetIndexContainer()).GetArray(), aBefore) << "A shows its new level";
        EXPECT_EQ(std::as_const(*pB->GetIndexContainer()).GetArray(), aBefore) << "B is as it was loaded";
        EXPECT_EQ(pB->GetVertexQuantity(), 3);
        EXPECT_EQ(LargestDrawnOver(*pB), 2) << "B drawn over its 3 positions";

        // Saved as it stands, it loads back: B's indices still fit B.
        TsgSmartPointer<TsgNode> spAgain = TsgObject::CastTo<TsgNode>(SavedAndLoaded(spLoaded.Get()).Get());
        ASSERT_TRUE(spAgain);
        auto* pSavedB = TsgObject::CastTo<TsgTriMesh>(spAgain->GetChild(1).Get());
        ASSERT_NE(pSavedB, nullptr);
        EXPECT_EQ(std::as_const(*pSavedB->GetIndexContainer()).GetArray(), aBefore);
    }
}

TEST_F(TsgOpenGLSharedIndicesGL, NoIndexPastTheVertexQuantityReachesGL)
{
    struct Case {
        const char* m_sName;
        std::vector<std::int32_t> m_aiIndices;
        std::int32_t m_iPrimitiveType;
        std::int32_t m_iTriangles;
        std::size_t m_uDrawn;  // triangles whose corners all name a position
    };
    const Case aCases[] = {
        {"indices inside the positions", {0, 1, 2, 2, 1, 0}, TsgTriMesh::TRIANGLES, 2, 2},
        {"one index past them", {0, 1, 2, 2, 1, 3}, TsgTriMesh::TRIANGLES, 2, 1},
        {"far past them", {0, 1, 2, 999999, 1, 0}, TsgTriMesh::TRIANGLES, 2, 1},
        {"a negative index", {0, -1, 2, 2, 1, 0}, TsgTriMesh::TRIANGLES, 2, 1},
        {"every triangle past them", {0, 1, 3, 4, 1, 0}, TsgTriMesh::TRIANGLES, 2, 0},
        {"past them only after the drawn ones", {0, 1, 2, 7}, TsgTriMesh::TRIANGLES, 1, 1},
        {"a strip inside", {0, 1, 2, 0}, TsgTriMesh::TRIANGLE_STRIP, 2, 2},
        {"a strip past them", {0, 1, 2, 4}, TsgTriMesh::TRIANGLE_STRIP, 2, 1},
        {"a strip past them first", {4, 1, 2, 0}, TsgTriMesh::TRIANGLE_STRIP, 2, 1},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        g_aDrawn.clear();
        auto* pIndices = new TsgSmartIntDataContainer;
        pIndices->GetArray() = c.m_aiIndices;
        TsgSmartPointer<TsgTriMesh> spMesh = Triangle(pIndices, c.m_iTriangles);
        spMesh->SetPrimitiveType(c.m_iPrimitiveType);
        DrawFrame(spMesh.Get());
        EXPECT_EQ(spMesh->GetDrawnTriangles().GetCount(), c.m_uDrawn);
        EXPECT_EQ(LargestDrawnOver(*spMesh) >= 0, c.m_uDrawn > 0);
        EXPECT_LE(LargestDrawnOver(*spMesh), 2);
    }
}

TEST_F(TsgOpenGLSharedIndicesGL, AnIndexRewrittenBetweenFramesIsCheckedAgain)
{
    auto* pIndices = new TsgSmartIntDataContainer;
    pIndices->GetArray() = {0, 1, 2, 2, 1, 0};
    TsgSmartPointer<TsgTriMesh> spMesh = Triangle(pIndices, 2);
    const std::int32_t aiLast[] = {0, 5, 1, 3, 2};
    const std::size_t auDrawn[] = {2, 1, 2, 1, 2};
    for (std::size_t i = 0; i < std::size(aiLast); ++i) {
        SCOPED_TRACE(i);
        g_aDrawn.clear();
        pIndices->GetArray()[5] = aiLast[i];
        DrawFrame(spMesh.Get());
        EXPECT_EQ(spMesh->GetDrawnTriangles().GetCount(), auDrawn[i]);
        EXPECT_EQ(LargestDrawnOver(*spMesh), 2);
        EXPECT_LE(LargestDrawnOver(*spMesh), 2);
    }
    // Fewer positions to draw over with the same indices.
    g_aDrawn.clear();
    spMesh->SetData(2, spMesh->GetVertexContainer(), nullptr, nullptr, nullptr, 2, pIndices, nullptr, nullptr,
                    nullptr, nullptr, nullptr);
    DrawFrame(spMesh.Get());
    EXPECT_EQ(LargestDrawnOver(*spMesh), -1);
}

namespace written {

// Vertex i sits on corner i % 3 of the fixture's triangle, so any three
// consecutive vertices cover it.
TsgSmartVector3fDataContainer* Cycled(std::int32_t iPositions)
{
    static const TsgVector3f s_aCorner[3] = {{-0.5f, -0.5f, -2.0f}, {0.5f, -0.5f, -2.0f}, {0.0f, 0.5f, -2.0f}};
    auto* pVertices = new TsgSmartVector3fDataContainer(iPositions);
    for (std::int32_t i = 0; i < iPositions; ++i) {
        pVertices->GetArray()[static_cast<std::size_t>(i)] = s_aCorner[i % 3];
    }
    return pVertices;
}

// iPairs pairs of triangles (a, a - 1, a - 2) and (a - 2, a - 1, a), both
// faces, with a from iTop down: the largest index is iTop.
std::vector<std::int32_t> Pairs(std::int32_t iTop, std::int32_t iPairs)
{
    std::vector<std::int32_t> aIndex;
    const std::int32_t iSpan = (iTop + 1) / 3;
    for (std::int32_t k = 0; k < iPairs; ++k) {
        const std::int32_t a = iTop - 3 * (k % iSpan);
        aIndex.insert(aIndex.end(), {a, a - 1, a - 2, a - 2, a - 1, a});
    }
    return aIndex;
}

// The mesh as it is drawn from now on: its vertex quantity, positions and
// triangle quantity, the index container as given.
void Recut(TsgTriMesh& mesh, std::int32_t iPositions, TsgSmartVector3fDataContainer* pVertices,
           std::int32_t iTriangles, TsgSmartIntDataContainer* pIndices)
{
    mesh.SetData(iPositions, pVertices, nullptr, nullptr, nullptr, iTriangles, pIndices, nullptr, nullptr, nullptr,
                 nullptr, nullptr);
}

using IntBase = TsgSmartArrayDataContainer<std::int32_t, TsgSmartIntDataContainer>;
using Vector3Base = TsgSmartArrayDataContainer<TsgVector3f, TsgSmartVector3fDataContainer>;

// A mesh drawn once, then changed by a caller and drawn again.
struct Case {
    const char* m_sName;
    std::int32_t m_iPositions;
    std::int32_t m_iPrimitiveType;
    std::vector<std::int32_t> m_aiIndices;
    std::int32_t m_iTriangles;
    // Buffer objects made as for a loaded scene before the first frame.
    bool m_bBuffers;
    // aKept: the index array, as a reference taken before the first frame.
    void (*m_pChange)(TsgTriMesh& mesh, std::vector<std::int32_t>& aKept);
    // The largest index the second frame hands GL; -1 when it draws nothing.
    // A triangle with a corner past the vertices is left out, the others
    // drawn.
    std::int64_t m_iLargestAfter;
};

}  // namespace written

TEST_F(TsgOpenGLSharedIndicesGL, WhatACallerWritesIsWhatGLDraws)
{
    using namespace written;
    const Case aCases[] = {
        {"an index written through a reference kept from before the first frame", 3, TsgTriMesh::TRIANGLES,
         {0, 1, 2, 2, 1, 0}, 2, false, [](TsgTriMesh&, std::vector<std::int32_t>& aKept) { aKept[5] = 50000000; },
         2},
        {"every triangle spoiled through the kept reference", 3, TsgTriMesh::TRIANGLES, {0, 1, 2, 2, 1, 0}, 2, false,
         [](TsgTriMesh&, std::vector<std::int32_t>& aKept) {
             aKept[2] = 50000000;
             aKept[3] = -1;
         },
         -1},
        {"an index written through the base class's accessor", 3, TsgTriMesh::TRIANGLES, {0, 1, 2, 2, 1, 0}, 2,
         false,
         [](TsgTriMesh& mesh, std::vector<std::int32_t>&) {
             static_cast<IntBase&>(*mesh.GetIndexContainer()).GetArray()[4] = 3;
         },
         2},
        {"the kept array cut below the drawn count", 3, TsgTriMesh::TRIANGLES, {0, 1, 2, 2, 1, 0}, 2, false,
         [](TsgTriMesh&, std::vector<std::int32_t>& aKept) { aKept.resize(4); }, 2},
        {"the kept array grown at its front, moved in memory", 3, TsgTriMesh::TRIANGLES, {0, 1, 2, 2, 1, 0}, 2, false,
         [](TsgTriMesh&, std::vector<std::int32_t>& aKept) {
             aKept.reserve(4096);
             aKept.insert(aKept.begin(), {7, 7, 7});
         },
         2},
        {"a strip of 1 triangle over 4 vertices made 2, its fourth index past them", 4, TsgTriMesh::TRIANGLE_STRIP,
         {0, 1, 2, 9, 9, 9}, 1, false,
         [](TsgTriMesh& mesh, std::vector<std::int32_t>&) {
             Recut(mesh, 4, mesh.GetVertexContainer(), 2, mesh.GetIndexContainer());
         },
         2},
        {"a strip of 1 triangle over 4 vertices made 2, its fourth index one of them", 4,
         TsgTriMesh::TRIANGLE_STRIP, {0, 1, 2, 3, 9, 9}, 1, false,
         [](TsgTriMesh& mesh, std::vector<std::int32_t>&) {
             Recut(mesh, 4, mesh.GetVertexContainer(), 2, mesh.GetIndexContainer());
         },
         3},
        {"a static index buffer, then the mesh cut down to 3 positions and 6 indices", 2000, TsgTriMesh::TRIANGLES,
         Pairs(1999, 1000), 2000, true,
         [](TsgTriMesh& mesh, std::vector<std::int32_t>& aKept) {
             aKept = {0, 1, 2, 2, 1, 0};
             Recut(mesh, 3, Cycled(3), 2, mesh.GetIndexContainer());
         },
         2},
        {"a static index buffer, then every index rewritten in place to 3 positions", 2000, TsgTriMesh::TRIANGLES,
         Pairs(1999, 1000), 2000, true,
         [](TsgTriMesh& mesh, std::vector<std::int32_t>& aKept) {
             aKept = Pairs(2, 1000);
             Recut(mesh, 3, Cycled(3), 2000, mesh.GetIndexContainer());
         },
         2},
        {"a static position buffer, then the positions grown in place and new indices reaching them", 2000,
         TsgTriMesh::TRIANGLES, Pairs(1999, 1000), 2000, true,
         [](TsgTriMesh& mesh, std::vector<std::int32_t>&) {
             std::vector<TsgVector3f>& aP = static_cast<Vector3Base&>(*mesh.GetVertexContainer()).GetArray();
             const TsgSmartPointer<TsgSmartVector3fDataContainer> spMore = Cycled(4000);
             aP = std::as_const(*spMore).GetArray();
             auto* pIndices = new TsgSmartIntDataContainer;
             pIndices->GetArray() = Pairs(3999, 1000);
             Recut(mesh, 4000, mesh.GetVertexContainer(), 2000, pIndices);
         },
         3999},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        auto* pIndices = new TsgSmartIntDataContainer;
        pIndices->GetArray() = c.m_aiIndices;
        TsgSmartPointer<TsgTriMesh> spMesh = new TsgTriMesh(c.m_iPositions, Cycled(c.m_iPositions), nullptr, nullptr,
                                                            nullptr, c.m_iTriangles, pIndices, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr, nullptr);
        spMesh->SetPrimitiveType(c.m_iPrimitiveType);
        spMesh->AttachEffect(new TsgEffectModel);
        std::vector<std::int32_t>& aKept = pIndices->GetArray();
        if (c.m_bBuffers) {
            spMesh->SetBufferUsage();
            TsgStream stream;
            stream.Insert(spMesh.Get());
            stream.RegisterTopLevel();
            stream.CreateBuffers(TsgOpenGLBufferObjects());
            stream.ClearRegistration();
            ASSERT_TRUE(m_spRenderer->HasBufferObjects());
            ASSERT_NE(pIndices->GetBufferHandle(), 0u);
            ASSERT_NE(spMesh->GetVertexContainer()->GetBufferHandle(), 0u);
        }
        const std::int64_t iLargestBefore =
            *std::max_element(aKept.begin(), aKept.begin() + spMesh->GetDrawnIndexCount());
        for (const bool bChanged : {false, true}) {
            SCOPED_TRACE(bChanged ? "after the change" : "the first frame");
            if (bChanged) {
                c.m_pChange(*spMesh, aKept);
            }
            const std::int64_t iLargest = bChanged ? c.m_iLargestAfter : iLargestBefore;
            g_aDrawn.clear();
            g_iForwardBelow = spMesh->GetVertexQuantity();
            DrawFrame(spMesh.Get());
            for (const DrawnElements& drawn : g_aDrawn) {
                EXPECT_LT(drawn.m_iMax, spMesh->GetVertexQuantity()) << "an index past the vertices reached GL";
                if (drawn.m_iBufferPositions >= 0) {
                    EXPECT_LT(drawn.m_iMax, drawn.m_iBufferPositions) << "an index past the vertex buffer";
                } else {
                    EXPECT_EQ(drawn.m_pPositions, spMesh->GetVertexContainer()->GetData());
                }
            }
            EXPECT_EQ(g_aDrawn.size(), iLargest >= 0 ? 1u : 0u);
            if (iLargest >= 0 && !g_aDrawn.empty()) {
                EXPECT_EQ(g_aDrawn[0].m_iMax, iLargest) << "the whole of what fits is drawn";
            }
            EXPECT_NE(bool(Near(Pixel(SIZE / 2, SIZE / 2), {0, 0, 0})), iLargest >= 0) << "lit when drawn";
        }
    }
}

}  // namespace
