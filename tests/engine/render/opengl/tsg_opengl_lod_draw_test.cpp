// Level-of-detail geometry through the OpenGL renderer: a continuous
// level-of-detail mesh whose level change reaches its index buffer, and a
// terrain page that shows triangles only after its camera pass.
#include <gtest/gtest.h>

#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/render/opengl/tsg_opengl_buffer_objects.h"
#include "mesh_scene_fixture.h"

namespace {

class TsgOpenGLLodDrawGL : public MeshSceneGL {
protected:
    // Window pixel of a point in front of the camera (identity modelview).
    static std::array<int, 2> Project(const TsgVector3f& p)
    {
        const float fX = (p.x / -p.z) / 0.5f;
        const float fY = (p.y / -p.z) / 0.5f;
        return {static_cast<int>((fX * 0.5f + 0.5f) * SIZE), static_cast<int>((fY * 0.5f + 0.5f) * SIZE)};
    }
};

TEST_F(TsgOpenGLLodDrawGL, LevelChangesReachTheIndexBuffer)
{
    // A flat 21 x 21 grid at z = -2 filling the view, every vertex black.
    constexpr int n = 21;
    auto* pVertices = new TsgSmartVector3fDataContainer;
    auto* pColors = new TsgSmartColorRGBDataContainer;
    auto* pIndices = new TsgSmartIntDataContainer;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const float fJitter = static_cast<float>((c * 7 + r * 13) % 5) * 0.002f;
            pVertices->GetArray().push_back({-1.0f + 0.1f * c + fJitter, -1.0f + 0.1f * r - fJitter, -2.0f});
            pColors->GetArray().push_back({0, 0, 0});
        }
    }
    for (int r = 0; r + 1 < n; ++r) {
        for (int c = 0; c + 1 < n; ++c) {
            const int i = c + n * r;
            pIndices->GetArray().insert(pIndices->GetArray().end(), {i, i + 1, i + n + 1, i, i + n + 1, i + n});
        }
    }
    TsgSmartPointer<TsgClodMesh> spMesh =
        new TsgClodMesh(n * n, pVertices, nullptr, pColors, nullptr, 2 * (n - 1) * (n - 1), pIndices);
    spMesh->AttachEffect(new TsgEffectModel);
    ASSERT_GT(spMesh->GetRecordQuantity(), 1);
    // The first vertex to go turns red: seen at full detail, gone after it.
    const TsgClodMesh::CollapseRecord& first = spMesh->GetRecords()[1];
    pColors->GetArray()[static_cast<std::size_t>(first.m_iRemoved)] = {1, 0, 0};
    const std::array<int, 2> aAt = Project(pVertices->GetArray()[static_cast<std::size_t>(first.m_iRemoved)]);

    spMesh->SetBufferUsage();
    ASSERT_EQ(pIndices->GetBufferType(), TsgSmartDataContainer::BUFFER_DYNAMIC);
    for (TsgSmartDataContainer* p : {static_cast<TsgSmartDataContainer*>(pVertices),
                                     static_cast<TsgSmartDataContainer*>(pColors),
                                     static_cast<TsgSmartDataContainer*>(pIndices)}) {
        ASSERT_TRUE(p->CreateBuffer(TsgOpenGLBufferObjects()));
    }
    if (m_spRenderer->HasBufferObjects()) {
        EXPECT_NE(pIndices->GetBufferHandle(), 0u);
    }

    DrawFrame(spMesh.Get());
    EXPECT_TRUE(Near(Pixel(aAt[0], aAt[1]), {255, 0, 0}, 40)) << "full detail";
    spMesh->SetTargetRecord(1);
    DrawFrame(spMesh.Get());
    EXPECT_EQ(spMesh->GetCurrentRecord(), 1);
    EXPECT_TRUE(Near(Pixel(aAt[0], aAt[1]), {0, 0, 0}, 40)) << "the red vertex is no longer drawn";
    spMesh->SetTargetRecord(0);
    DrawFrame(spMesh.Get());
    EXPECT_TRUE(Near(Pixel(aAt[0], aAt[1]), {255, 0, 0}, 40)) << "refined again";
    for (TsgSmartDataContainer* p : {static_cast<TsgSmartDataContainer*>(pVertices),
                                     static_cast<TsgSmartDataContainer*>(pColors),
                                     static_cast<TsgSmartDataContainer*>(pIndices)}) {
        p->DeleteBuffer();
    }
}

TEST_F(TsgOpenGLLodDrawGL, TerrainShowsTrianglesAfterItsCameraPass)
{
    // A 17 x 17 page over x, y in [-2, 2] a little below z = -4, seen from
    // the origin looking down -z.
    std::vector<std::uint16_t> aHeights(17 * 17);
    for (std::size_t i = 0; i < aHeights.size(); ++i) {
        aHeights[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 16);
    }
    TsgSmartPointer<TsgTerrainPage> spPage =
        new TsgTerrainPage(17, aHeights, -2.0f, -2.0f, -4.5f, -4.0f, 0.25f);
    spPage->AttachEffect(new TsgEffectModel);
    m_spCamera->SetFrame({0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});

    DrawFrame(spPage.Get());
    EXPECT_EQ(spPage->GetTriangleQuantity(), 0);
    EXPECT_TRUE(Near(Pixel(SIZE / 2, SIZE / 2), {0, 0, 0})) << "nothing before a pass";

    spPage->ResetQueue();
    spPage->UpdateLod(m_spRenderer.Get(), {0.1f, 0.1f, 0.0f}, {0, 0, -1}, false);
    DrawFrame(spPage.Get());
    EXPECT_GT(spPage->GetTriangleQuantity(), 2);
    EXPECT_TRUE(Near(Pixel(SIZE / 2, SIZE / 2), {255, 255, 255})) << "the page covers the view";
    EXPECT_TRUE(Near(Pixel(8, SIZE - 8), {255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(SIZE - 8, 8), {255, 255, 255}));
}

}  // namespace
