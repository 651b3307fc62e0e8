/*
 * Checks how a geometry treats its data containers and its controllers. The buffer tests attach
 * recording controllers to a small mesh, call SetBufferUsage and read back the type each container
 * was given, so attaching has to come first. Another test reads the contents and sizes of
 * containers made by a resize. The last one follows an update time from UpdateWorldTransform
 * through two shader constant sets down to their controllers, which keep it for comparison.
 */
#include "engine/geometry/tsg_geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_shader_constants.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

// Controllers that rewrite their geometry's vertices, as the morph and skin
// controllers do, and one that does not.
template <bool REWRITES>
class TsgTestKind : public TsgController {
public:
    bool Update(float fTime) override
    {
        // Keeps one entry per call, so a comparison with a one-element vector shows both the time
        // passed and that the controller ran exactly once.
        m_aTimes.push_back(fTime);
        return true;
    }
    // SetBufferUsage tells the controller kinds apart by this answer: true makes positions and
    // normals dynamic, false leaves them static.
    bool RewritesVertices() const override { return REWRITES; }
    std::vector<float> m_aTimes;
};
class TsgTestMorph : public TsgTestKind<true> {};
class TsgTestSkin : public TsgTestKind<true> {};
class TsgTestPlain : public TsgTestKind<false> {};

namespace {

using Type = TsgSmartDataContainer::BufferType;

// One triangle with three entries each for positions, colours and texture unit 0, while unit 1
// gets a container with no entries. The normals are the caller's choice and may be null.
TsgSmartPointer<TsgTriMesh> makeMesh(TsgSmartVector3fDataContainer* pNormals)
{
    auto* pColors = new TsgSmartColorRGBDataContainer(3);
    auto* pTex0 = new TsgSmartVector2fDataContainer(3);
    return new TsgTriMesh(3, newPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), pNormals, pColors, pTex0, 1,
                          newInts({0, 1, 2}), new TsgSmartVector2fDataContainer, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
}

TEST(TsgGeometryBuffers, UsageFollowsTheControllers)
{
    struct Case {
        const char* sWhat;
        std::vector<TsgController*> aControllers;
        Type ePositions;
    };
    const Case aCases[] = {
        {"no controllers", {}, Type::BUFFER_STATIC},
        {"a plain controller", {new TsgTestPlain}, Type::BUFFER_STATIC},
        {"a morph controller after a plain one", {new TsgTestPlain, new TsgTestMorph}, Type::BUFFER_DYNAMIC},
        {"a skin controller", {new TsgTestSkin}, Type::BUFFER_DYNAMIC},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        auto sp = makeMesh(newPoints(Points(3)));
        // The plain controller stands before the morph one in its case, so a check that looked at
        // the first controller alone would wrongly report static.
        for (TsgController* p : c.aControllers) {
            ASSERT_TRUE(sp->AttachController(p));
        }
        sp->SetBufferUsage();
        EXPECT_EQ(sp->GetVertexContainer()->GetBufferType(), c.ePositions);
        // Normals share the expected type of the positions because a vertex rewrite touches both;
        // colours, coordinates and indices stay static in every case.
        EXPECT_EQ(sp->GetNormalContainer()->GetBufferType(), c.ePositions);
        EXPECT_EQ(sp->GetColorContainer()->GetBufferType(), Type::BUFFER_STATIC);
        EXPECT_EQ(sp->GetTextureContainer(0)->GetBufferType(), Type::BUFFER_STATIC);
        EXPECT_EQ(sp->GetIndexContainer()->GetBufferType(), Type::BUFFER_STATIC);
        // Empty containers stay without a buffer.
        EXPECT_EQ(sp->GetTextureContainer(1)->GetBufferType(), Type::BUFFER_NONE);
    }
}

TEST(TsgGeometryBuffers, ASharedContainerKeepsTheLastType)
{
    // Two geometries share the positions; the dynamic one is processed first.
    auto spMorphed = makeMesh(nullptr);
    ASSERT_TRUE(spMorphed->AttachController(new TsgTestMorph));
    // The point set is built on the very container the mesh holds, not on a copy, so either
    // geometry's SetBufferUsage changes what the other sees.
    TsgSmartPointer<TsgPolypoint> spPoints =
        new TsgPolypoint(3, spMorphed->GetVertexContainer(), new TsgSmartVector3fDataContainer, nullptr, nullptr);
    spMorphed->SetBufferUsage();
    EXPECT_EQ(spMorphed->GetVertexContainer()->GetBufferType(), Type::BUFFER_DYNAMIC);
    // The point set has no controllers, so it asks for static and overwrites the dynamic type set
    // just before. The order of the two calls decides the result.
    spPoints->SetBufferUsage();
    EXPECT_EQ(spMorphed->GetVertexContainer()->GetBufferType(), Type::BUFFER_STATIC);
    // Absent and empty normals are left alone.
    EXPECT_EQ(spMorphed->GetNormalContainer(), nullptr);
    EXPECT_EQ(spPoints->GetNormalContainer()->GetBufferType(), Type::BUFFER_NONE);
}

TEST(TsgGeometryContainers, CountedContainersStartAtZero)
{
    TsgSmartPointer<TsgTriMesh> sp = new TsgTriMesh;
    sp->Resize(5, 3);
    // A tolerance of zero turns the near comparison into an exact one.
    for (const TsgVector3f& v : sp->GetNormalContainer()->GetArray()) {
        expectNear(v, {0, 0, 0}, 0.0f);
    }
    for (const TsgColorRGB& c : sp->GetColorContainer()->GetArray()) {
        EXPECT_EQ(c.r + c.g + c.b, 0.0f);
    }
    for (int iUnit = 0; iUnit < 4; ++iUnit) {
        ASSERT_EQ(sp->GetTextureContainer(iUnit)->GetCount(), 5);
        for (const TsgVector2f& uv : sp->GetTextureContainer(iUnit)->GetArray()) {
            EXPECT_EQ(uv.x + uv.y, 0.0f);
        }
    }
    EXPECT_EQ(sp->GetBumpTextureContainer()->GetCount(), 5);
    // Three triangles take 3 * 3 = 9 indices, but only one smoothing group entry each.
    EXPECT_EQ(sp->GetIndexContainer()->GetArray(), std::vector<std::int32_t>(9, 0));
    EXPECT_EQ(sp->GetSmoothingGroupContainer()->GetArray(), std::vector<std::int32_t>(3, 0));

    // Bump coordinates without colours: still no colours (the light vectors
    // live in the bump node's own array), so the mesh is not drawn black.
    auto* pBump = new TsgSmartVector2fDataContainer(2);
    TsgSmartPointer<TsgTriMesh> spBump = new TsgTriMesh(2, newPoints(Points(2)), nullptr, nullptr, nullptr, 0,
                                                        nullptr, nullptr, nullptr, nullptr, pBump, nullptr, nullptr,
                                                        nullptr);
    EXPECT_EQ(spBump->GetColors(), nullptr);
    EXPECT_EQ(spBump->GetColorContainer(), nullptr);
}

TEST(TsgGeometryUpdate, RunsTheControllersOfBothConstantSets)
{
    auto sp = makeMesh(nullptr);
    TsgSmartPointer<TsgObject> spVertexConstants = new TsgShaderConstants;
    TsgSmartPointer<TsgObject> spPixelConstants = new TsgShaderConstants;
    auto* pFirst = new TsgTestPlain;
    auto* pSecond = new TsgTestPlain;
    auto* pPixel = new TsgTestPlain;
    // Every mode runs, not only TRANSFORM.
    pSecond->SetMode(TsgController::POSTPROCESS);
    ASSERT_TRUE(spVertexConstants->AttachController(pFirst));
    ASSERT_TRUE(spVertexConstants->AttachController(pSecond));
    ASSERT_TRUE(spPixelConstants->AttachController(pPixel));
    // The constant sets hang on the mesh through these two setters, which is how an update of the
    // mesh reaches their controllers.
    ASSERT_TRUE(sp->SetVertexShaderConstants(spVertexConstants.Get()));
    ASSERT_TRUE(sp->SetPixelShaderConstants(spPixelConstants.Get()));
    sp->UpdateWorldTransform(1.5f);
    EXPECT_EQ(pFirst->m_aTimes, std::vector<float>{1.5f});
    EXPECT_EQ(pSecond->m_aTimes, std::vector<float>{1.5f});
    EXPECT_EQ(pPixel->m_aTimes, std::vector<float>{1.5f});
    EXPECT_FLOAT_EQ(sp->GetLastUpdateTime(), 1.5f);
}

} // namespace
