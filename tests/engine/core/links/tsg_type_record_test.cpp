#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/animation/tsg_euler_kiro_controller.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/core/tsg_stream_factory.h"
#include "engine/geometry/tsg_bezier_cylinder.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/render/tsg_shader.h"
#include "engine/scene/tsg_dlod_node.h"

namespace {

// An object that claims another class's record, as the later classes will.
class RecordObject : public TsgObject {
public:
    explicit RecordObject(const TsgTypeRecord* pRecord) : m_pRecord(pRecord) {}
    const TsgTypeRecord* getTypeRecord() const override { return m_pRecord; }

private:
    const TsgTypeRecord* m_pRecord;
};

// The classes a program has are the ones its libraries register: this one
// links the whole engine. Each registers its own record under its name, and
// every class on a record's chain of bases is registered with that very
// record, so no class has two.
TEST(TsgTypeRecord, EveryClassHasOneRecordNamedAfterItReachingTheRoot)
{
    const auto& aClasses = streamFactoryMap();
    ASSERT_FALSE(aClasses.empty());
    for (const auto& [sName, entry] : aClasses) {
        SCOPED_TRACE(sName);
        const TsgTypeRecord* pRecord = entry.m_pRecord;
        ASSERT_NE(pRecord, nullptr);
        EXPECT_EQ(sName, pRecord->GetName());
        EXPECT_EQ(std::strncmp(pRecord->GetName(), "Tsg", 3), 0);
        EXPECT_TRUE(pRecord->IsDerivedFrom(&TsgTypeOf<TsgObject>));
        for (const TsgTypeRecord* pBase = pRecord->GetBase(); pBase != nullptr; pBase = pBase->GetBase()) {
            const TsgStreamFactoryEntry* pEntry = findStreamFactory(pBase->GetName());
            ASSERT_NE(pEntry, nullptr) << pBase->GetName();
            EXPECT_EQ(pEntry->m_pRecord, pBase) << pBase->GetName();
        }
    }
    EXPECT_EQ(TsgTypeOf<TsgObject>.GetBase(), nullptr);
    EXPECT_STREQ(TsgTypeOf<TsgSmartVector3fDataContainer>.GetName(), "TsgSmartVector3fDataContainer");
    // The GL renderers are never part of a stream; abstract classes are.
    EXPECT_EQ(findStreamFactory("TsgOpenGLRenderer"), nullptr);
    EXPECT_NE(findStreamFactory("TsgGeometry"), nullptr);
}

TEST(TsgTypeRecord, SpotLightTestsThroughItsChainOfBases)
{
    RecordObject light(&TsgTypeOf<TsgSpotLight>);
    for (const TsgTypeRecord* pBase :
         {&TsgTypeOf<TsgSpotLight>, &TsgTypeOf<TsgPointLight>, &TsgTypeOf<TsgLight>, &TsgTypeOf<TsgObject>}) {
        EXPECT_TRUE(TsgObject::IsDerived(&light, pBase)) << pBase->GetName();
        EXPECT_EQ(TsgObject::CastTo(&light, pBase), &light) << pBase->GetName();
    }
    EXPECT_FALSE(TsgObject::IsDerived(&light, &TsgTypeOf<TsgDirectionalLight>));
    EXPECT_EQ(TsgObject::CastTo(&light, &TsgTypeOf<TsgDirectionalLight>), nullptr);
    EXPECT_TRUE(light.IsExactly(&TsgTypeOf<TsgSpotLight>));
    EXPECT_FALSE(light.IsExactly(&TsgTypeOf<TsgPointLight>));
    EXPECT_FALSE(TsgObject::IsDerived(nullptr, &TsgTypeOf<TsgObject>));
}

TEST(TsgTypeRecord, ShadersOfBothKindsAreNotShaderTypes)
{
    // Their records name the root as base, not the shader holder.
    EXPECT_FALSE(TsgTypeOf<TsgVertexShader>.IsDerivedFrom(&TsgTypeOf<TsgShader>));
    EXPECT_FALSE(TsgTypeOf<TsgPixelShader>.IsDerivedFrom(&TsgTypeOf<TsgShader>));
    EXPECT_EQ(TsgTypeOf<TsgVertexShader>.GetBase(), &TsgTypeOf<TsgObject>);
}

TEST(TsgTypeRecord, DeepChainsFollowTheClassTree)
{
    EXPECT_TRUE(TsgTypeOf<TsgKiroOGLRenderer>.IsDerivedFrom(&TsgTypeOf<TsgRenderer>));
    EXPECT_TRUE(TsgTypeOf<TsgDlodNode>.IsDerivedFrom(&TsgTypeOf<TsgNode>));
    EXPECT_TRUE(TsgTypeOf<TsgTerrainPage>.IsDerivedFrom(&TsgTypeOf<TsgGeometry>));
    EXPECT_TRUE(TsgTypeOf<TsgBezierCylinder3>.IsDerivedFrom(&TsgTypeOf<TsgBezierPatch>));
    EXPECT_TRUE(TsgTypeOf<TsgEulerKiroController>.IsDerivedFrom(&TsgTypeOf<TsgController>));
    EXPECT_FALSE(TsgTypeOf<TsgBezierPatch>.IsDerivedFrom(&TsgTypeOf<TsgGeometry>));
    EXPECT_FALSE(TsgTypeOf<TsgNode>.IsDerivedFrom(&TsgTypeOf<TsgGeometry>));
}

}  // namespace
