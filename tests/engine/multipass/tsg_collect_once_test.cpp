// A collection by name over children the multi-pass nodes also hold (as a
// mirror, a receiver, a caster) and over objects two holders share: each
// object once, where the walk meets it first; a search finds what it did.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

namespace {

struct Scene {
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    // The mesh named "x" and the other object named "x", where there is one.
    TsgTriMesh* pMesh = named(oneTriangle(), "x");
    TsgObject* pOther = nullptr;

    template <class T>
    static T* named(T* p, const char* sName)
    {
        p->SetName(sName);
        return p;
    }
    TsgPlanarReflection* Reflection(TsgTriMesh* pMirror)
    {
        auto* p = new TsgPlanarReflection(named(new TsgNode, "subtree"), pMirror, 0.5f);
        spRoot->AttachChild(p);
        return p;
    }
    TsgPlanarShadow* Shadow(TsgSpatial* pCaster, TsgTriMesh* pReceiver, TsgLight* pLight = nullptr)
    {
        auto* p = new TsgPlanarShadow(pCaster, pReceiver, pLight);
        spRoot->AttachChild(p);
        return p;
    }
};

struct Row {
    const char* m_sName;
    std::function<void(Scene&)> m_build;
    // The objects named "x" in the order the collection lists them.
    std::function<std::vector<TsgObject*>(Scene&)> m_expected;
};

std::vector<TsgObject*> meshAlone(Scene& s) { return {s.pMesh}; }

const Row ROWS[] = {
    {"a child that is a reflection's mirror",
     [](Scene& s) {
         s.spRoot->AttachChild(s.pMesh);
         s.Reflection(s.pMesh);
     },
     meshAlone},
    {"a mirror met before the node that holds it as a child",
     [](Scene& s) {
         s.Reflection(s.pMesh);
         auto* pNode = new TsgNode;
         s.spRoot->AttachChild(pNode);
         pNode->AttachChild(s.pMesh);
     },
     meshAlone},
    {"a child that two reflections mirror",
     [](Scene& s) {
         s.spRoot->AttachChild(s.pMesh);
         s.Reflection(s.pMesh);
         s.Reflection(s.pMesh);
     },
     meshAlone},
    {"a mirror of a reflection below another reflection",
     [](Scene& s) {
         TsgPlanarReflection* pOuter = s.Reflection(s.pMesh);
         pOuter->AttachChild(new TsgPlanarReflection(new TsgNode, s.pMesh, 0.5f));
         pOuter->AttachChild(s.pMesh);
     },
     meshAlone},
    {"a child that is a shadow's receiver",
     [](Scene& s) {
         s.spRoot->AttachChild(s.pMesh);
         s.Shadow(new TsgNode, s.pMesh);
     },
     meshAlone},
    {"a caster child of its shadow, another's receiver and a mirror",
     [](Scene& s) {
         s.Shadow(s.pMesh, oneTriangle())->AttachChild(s.pMesh);
         s.Shadow(new TsgNode, s.pMesh);
         s.Reflection(s.pMesh);
     },
     meshAlone},
    {"a light two shadows share",
     [](Scene& s) {
         auto* pLight = Scene::named(new TsgDirectionalLight, "x");
         s.pOther = pLight;
         s.Shadow(new TsgNode, oneTriangle(), pLight);
         s.Shadow(new TsgNode, oneTriangle(), pLight);
         s.spRoot->AttachChild(s.pMesh);
     },
     [](Scene& s) { return std::vector<TsgObject*>{s.pOther, s.pMesh}; }},
    {"a state two children share",
     [](Scene& s) {
         auto* pState = Scene::named(new TsgAlphaState, "x");
         s.pOther = pState;
         TsgTriMesh* pFirst = oneTriangle();
         pFirst->SetRenderState(pState);
         s.spRoot->AttachChild(pFirst);
         s.pMesh->SetRenderState(pState);
         s.spRoot->AttachChild(s.pMesh);
     },
     [](Scene& s) { return std::vector<TsgObject*>{s.pOther, s.pMesh}; }},
};

TEST(TsgCollectOnce, EachObjectOnceWhereTheWalkMeetsItFirst)
{
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.m_sName);
        TsgSmartPointer<TsgTriMesh> spKeep;
        Scene scene;
        spKeep = scene.pMesh;
        row.m_build(scene);
        const std::vector<TsgObject*> aExpected = row.m_expected(scene);
        std::vector<TsgObject*> aFound;
        scene.spRoot->CollectByName("x", aFound);
        EXPECT_EQ(aFound, aExpected);
        EXPECT_EQ(scene.spRoot->FindByName("x"), aExpected.front());
        // Each time alike: nothing of one collection stays for the next.
        aFound.clear();
        scene.spRoot->CollectByName("x", aFound);
        EXPECT_EQ(aFound, aExpected);
    }
}

// Started at an object that is no node, where no walk runs: a texture two
// units of one state hold, from the state and from the mesh it is set on;
// what the caller's list held before the collection stays as it was.
TEST(TsgCollectOnce, ACollectionFromAnyObjectListsEachOnce)
{
    TsgSmartPointer<TsgTexture> spTexture = Scene::named(new TsgTexture, "x");
    TsgSmartPointer<TsgTextureState> spState = new TsgTextureState;
    spState->SetTexture(0, spTexture.Get());
    spState->SetTexture(2, spTexture.Get());
    TsgSmartPointer<TsgTriMesh> spMesh = Scene::named(oneTriangle(), "x");
    spMesh->SetRenderState(spState.Get());

    std::vector<TsgObject*> aFound;
    spState->CollectByName("x", aFound);
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{spTexture.Get()}));

    aFound.assign({spTexture.Get()});
    spMesh->CollectByName("x", aFound);
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{spTexture.Get(), spMesh.Get(), spTexture.Get()}));
}

}  // namespace
