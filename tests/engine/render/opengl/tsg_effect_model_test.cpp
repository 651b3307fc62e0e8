// The Model effect: its record, its factory entry and the indexed draw it
// issues for each primitive type, counted by the graphics library.
#include "engine/render/opengl/tsg_effect_model.h"

#include "engine/core/tsg_stream_factory.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_polyline.h"
#include "mesh_scene_fixture.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

TEST(TsgEffectModel, RecordIsTheEffectLinksAndNothingMore)
{
    StreamBytes record;
    // Each record ends in two four-byte values, the second of which links to the next effect: 0x20
    // in the first names the second object by its id, and 0 means no link.
    record.TopLevel().Object("TsgEffectModel", 0x10, "first").U32(0).U32(0x20);
    record.TopLevel().Object("TsgEffectModel", 0x20, "second").U32(0).U32(0);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    ASSERT_EQ(loader.GetObjectCount(), 2);
    auto* pFirst = TsgObject::CastTo<TsgEffectModel>(loader.GetObjectAt(0));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_STREQ(pFirst->GetName(), "first");
    EXPECT_EQ(pFirst->GetNext(), loader.GetObjectAt(1));
    EXPECT_EQ(pFirst->GetEffectType(), TsgEffectState::MODEL);
    // The 8 is those two values of 4 bytes each. A field added to the effect's record would break
    // this.
    EXPECT_EQ(pFirst->GetStreamedSize(), pFirst->TsgObject::GetStreamedSize() + 8);

    const TsgStreamFactoryEntry* pEntry = findStreamFactory("TsgEffectModel");
    ASSERT_NE(pEntry, nullptr);
    // The factory's object has read no record, so it must come with the right type and without a
    // target.
    TsgSmartPointer<TsgObject> spMade = pEntry->m_pDefault();
    ASSERT_NE(TsgObject::CastTo<TsgEffectModel>(spMade.Get()), nullptr);
    EXPECT_EQ(TsgObject::CastTo<TsgEffectModel>(spMade.Get())->GetTargetObject(), nullptr);

    TsgStringTreePtr pTree = pFirst->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(0), "TsgEffectModel <first>");
    // The single child is built by the base class's function, so the Model effect adds no lines of
    // its own to the tree.
    ASSERT_EQ(pTree->GetChildCount(), 1);
    EXPECT_EQ(pTree->GetChild(0)->GetBuilder(), &TsgEffectState::ExpandStringTree);
}

class TsgEffectModelGL : public MeshSceneGL {
protected:
    // Primitives the effect's draw produced.
    GLuint Primitives(TsgEffectState* pEffect)
    {
        // The query covers drawEffect alone. GL counts these primitives ahead of clipping, so
        // where the mesh lies does not matter, and asking for GL_QUERY_RESULT waits until the
        // count is final. The caller must have set a vertex array if the effect is going to draw.
        GLuint uQuery = 0;
        glGenQueries(1, &uQuery);
        glBeginQuery(GL_PRIMITIVES_GENERATED, uQuery);
        pEffect->drawEffect(m_spRenderer.Get());
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint uCount = 0;
        glGetQueryObjectuiv(uQuery, GL_QUERY_RESULT, &uCount);
        glDeleteQueries(1, &uQuery);
        return uCount;
    }
    // A mesh of 12 vertices and that many indices for its type.
    static TsgSmartPointer<TsgTriMesh> Mesh(std::int32_t iType, std::int32_t iTriangles, int iIndices)
    {
        auto* pVertices = new TsgSmartVector3fDataContainer(12);
        // Two columns by six rows: vertex 0 is (0, 0), 1 is (1, 0), 2 is (0, 1). Any three in a
        // row therefore form a triangle with an area.
        for (int i = 0; i < 12; ++i) {
            pVertices->GetArray()[i] = TsgVector3f(static_cast<float>(i % 2), static_cast<float>(i / 2), -5.0f);
        }
        auto* pIndices = new TsgSmartIntDataContainer(iIndices);
        for (int i = 0; i < iIndices; ++i) {
            // Wraps so that longer index lists stay within the 12 vertices: entry 29 becomes 5.
            pIndices->GetArray()[i] = i % 12;
        }
        TsgSmartPointer<TsgTriMesh> spMesh = new TsgTriMesh(12, pVertices, nullptr, nullptr, nullptr, iTriangles,
                                                            pIndices, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr);
        spMesh->SetPrimitiveType(iType);
        return spMesh;
    }
};

TEST_F(TsgEffectModelGL, DrawsTheIndicesOfItsPrimitiveType)
{
    // m_iTriangles is what the mesh claims and m_iIndices what it really holds; m_uPrimitives is
    // the count GL should see.
    struct Case {
        const char* m_sName;
        std::int32_t m_iType, m_iTriangles;
        int m_iIndices;
        GLuint m_uPrimitives;
    };
    // A strip of n triangles takes n + 2 indices and a list 3 * n, hence 12 and 30 for ten. One
    // index short, the list has 29 / 3 = 9 whole triangles with two indices left over, and the
    // strip has 11 - 2 = 9. The points row has indices and a triangle count and must still draw
    // nothing.
    const Case aCases[] = {
        {"strip of 10: 12 indices", TsgTriMesh::TRIANGLE_STRIP, 10, 12, 10},
        {"list of 10: 30 indices", TsgTriMesh::TRIANGLES, 10, 30, 10},
        {"list of 10 with 29 indices: 9 whole", TsgTriMesh::TRIANGLES, 10, 29, 9},
        {"strip of 10 with 11 indices: 9 whole", TsgTriMesh::TRIANGLE_STRIP, 10, 11, 9},
        {"points", TsgTriMesh::POINTS, 4, 12, 0},
        {"no triangles", TsgTriMesh::TRIANGLES, 0, 12, 0},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        TsgSmartPointer<TsgTriMesh> spMesh = Mesh(c.m_iType, c.m_iTriangles, c.m_iIndices);
        auto* pEffect = new TsgEffectModel;
        // The effect takes what it draws from the object it is attached to, so this comes before
        // the draw.
        ASSERT_TRUE(spMesh->AttachEffect(pEffect));
        // drawEffect is called without the renderer's own mesh drawing, so the test supplies the
        // vertex pointer itself. It points into spMesh, which has to outlive the draw.
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, spMesh->GetVertexContainer()->GetData());
        EXPECT_EQ(Primitives(pEffect), c.m_uPrimitives);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TsgEffectModelGL, DrawsNothingForOtherTargets)
{
    TsgSmartPointer<TsgPolyline> spLine = new TsgPolyline;
    TsgSmartPointer<TsgNode> spNode = new TsgNode;
    // The casts give the list one element type, without which the loop would not compile.
    for (TsgSpatial* pTarget : {static_cast<TsgSpatial*>(spLine.Get()), static_cast<TsgSpatial*>(spNode.Get())}) {
        auto* pEffect = new TsgEffectModel;
        ASSERT_TRUE(pTarget->AttachEffect(pEffect));
        EXPECT_EQ(Primitives(pEffect), 0u);
    }
    // Never attached, so it has no target; the draw must cope with that and issue nothing.
    TsgSmartPointer<TsgEffectModel> spLoose = new TsgEffectModel;
    EXPECT_EQ(Primitives(spLoose.Get()), 0u);
}

}  // namespace
