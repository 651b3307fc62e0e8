/*
 * Checks the static type records that stand in for run-time type information: their names, their
 * base links and the derivation tests and casts built on them. One test walks the whole class tree
 * through the tree macro, and the others pick single chains. RecordObject lets a plain object
 * answer with a chosen record, so the object-level tests need no real light.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/tsg_object.h"

namespace {

std::vector<const TsgTypeRecord*> allRecords()
{
    // The root is put in by hand and the tree macro appends the rest. A root listed twice would
    // fail the unique-name check below.
    std::vector<const TsgTypeRecord*> aRecords = {&TsgTypeOf<TsgObject>};
// The macro hands over each class with its base, but only the class is needed here.
#define TSG_COLLECT(Class, Base) aRecords.push_back(&TsgTypeOf<Class>);
    TSG_ENGINE_CLASS_TREE(TSG_COLLECT)
#undef TSG_COLLECT
    return aRecords;
}

// An object that claims another class's record, as the later classes will.
class RecordObject : public TsgObject {
public:
    // Keeps the pointer only, so the record must outlive the object. The static TsgTypeOf records
    // do.
    explicit RecordObject(const TsgTypeRecord* pRecord) : m_pRecord(pRecord) {}
    const TsgTypeRecord* getTypeRecord() const override { return m_pRecord; }

private:
    const TsgTypeRecord* m_pRecord;
};

TEST(TsgTypeRecord, EveryClassHasOneRecordNamedAfterItReachingTheRoot)
{
    const auto aRecords = allRecords();
    ASSERT_EQ(static_cast<int>(aRecords.size()), TSG_ENGINE_CLASS_COUNT);
    std::set<std::string> aNames;
    for (const TsgTypeRecord* pRecord : aRecords) {
        EXPECT_EQ(std::strncmp(pRecord->GetName(), "Tsg", 3), 0) << pRecord->GetName();
        // insert reports false in second when the name is already in the set, so two classes
        // sharing a name fail here.
        EXPECT_TRUE(aNames.insert(pRecord->GetName()).second) << pRecord->GetName();
        // The list includes the root, so a record must also count as derived from itself.
        EXPECT_TRUE(pRecord->IsDerivedFrom(&TsgTypeOf<TsgObject>)) << pRecord->GetName();
    }
    EXPECT_EQ(TsgTypeOf<TsgObject>.GetBase(), nullptr);
    EXPECT_STREQ(TsgTypeOf<TsgSmartVector3fDataContainer>.GetName(), "TsgSmartVector3fDataContainer");
}

TEST(TsgTypeRecord, SpotLightTestsThroughItsChainOfBases)
{
    RecordObject light(&TsgTypeOf<TsgSpotLight>);
    // The C++ type is RecordObject for every check below, so the answers can come only from the
    // record that getTypeRecord returns.
    for (const TsgTypeRecord* pBase :
         {&TsgTypeOf<TsgSpotLight>, &TsgTypeOf<TsgPointLight>, &TsgTypeOf<TsgLight>, &TsgTypeOf<TsgObject>}) {
        EXPECT_TRUE(TsgObject::IsDerived(&light, pBase)) << pBase->GetName();
        EXPECT_EQ(TsgObject::CastTo(&light, pBase), &light) << pBase->GetName();
    }
    // A directional light is not on the spot light's chain, so the walk up must end at the root
    // without a match and the cast must give null.
    EXPECT_FALSE(TsgObject::IsDerived(&light, &TsgTypeOf<TsgDirectionalLight>));
    EXPECT_EQ(TsgObject::CastTo(&light, &TsgTypeOf<TsgDirectionalLight>), nullptr);
    EXPECT_TRUE(light.IsExactly(&TsgTypeOf<TsgSpotLight>));
    EXPECT_FALSE(light.IsExactly(&TsgTypeOf<TsgPointLight>));
    // A null object is derived from nothing, not even the root.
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
    // The negative pairs catch a walk that would say yes to any two records of the tree.
    EXPECT_FALSE(TsgTypeOf<TsgBezierPatch>.IsDerivedFrom(&TsgTypeOf<TsgGeometry>));
    EXPECT_FALSE(TsgTypeOf<TsgNode>.IsDerivedFrom(&TsgTypeOf<TsgGeometry>));
}

}  // namespace
