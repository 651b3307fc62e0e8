// Scenes whose counted links loop or share a holder, loaded as the importer
// loads them: what the root reaches stays reached, and of each loop only a
// link that closes it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_node.h"
#include "player/document/mem_chunk_writer.h"
#include "player/sdk/tick_clock.h"
#include "plugins/krt/krt_scene_importer.h"
#include "tests/player/sdk/chunk_fixture.h"
#include "tests/engine/scene/raw_links.h"
#include "tests/engine/scene/raw_animation_links.h"
#include "tests/plugins/krt/krt_scene_entry.h"

namespace {

template <class T>
T* named(T* pObject, const char* sName)
{
    pObject->SetName(sName);
    return pObject;
}

std::vector<uint8_t> scene_entry(const std::vector<uint8_t>& aStream) { return krt_scene_entry(aStream); }

TsgTriMesh* new_triangle(const char* sName)
{
    auto* pPoints = new TsgSmartVector3fDataContainer;
    pPoints->GetArray() = {TsgVector3f(0, 0, 0), TsgVector3f(1, 0, 0), TsgVector3f(0, 1, 0)};
    auto* pIndices = new TsgSmartIntDataContainer;
    pIndices->GetArray() = {0, 1, 2};
    return named(new TsgTriMesh(3, pPoints, nullptr, nullptr, nullptr, 1, pIndices, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr),
                 sName);
}

TsgKeyframeController* new_keys()
{
    auto* pKeys = new TsgKeyframeController;
    pKeys->SetTranslateKeys({0.0f, 1.0f}, {{0, 0, 0}, {0, 0, 5}});
    return pKeys;
}

// The saved address of each object a save of pRoot writes: its place + 1.
std::uint32_t saved_address(TsgObject* pRoot, TsgObject* pObject)
{
    TsgStream stream;
    stream.Insert(pRoot);
    stream.RegisterTopLevel();
    const auto& aOrder = stream.GetRegistration();
    const auto it = std::find(aOrder.begin(), aOrder.end(), pObject);
    const auto uAddress = static_cast<std::uint32_t>(it - aOrder.begin() + 1);
    stream.ClearRegistration();
    return uAddress;
}

// Rewrites the first run of the words `aFrom` (little-endian) into `aTo`.
void rewrite_words(std::vector<uint8_t>& aBytes, const std::vector<std::uint32_t>& aFrom,
                   const std::vector<std::uint32_t>& aTo)
{
    auto bytes = [](const std::vector<std::uint32_t>& aWords) {
        std::vector<uint8_t> a;
        for (const std::uint32_t u : aWords)
            for (int i = 0; i < 4; ++i)
                a.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return a;
    };
    const std::vector<uint8_t> aFind = bytes(aFrom);
    const std::vector<uint8_t> aPut = bytes(aTo);
    const auto it = std::search(aBytes.begin(), aBytes.end(), aFind.begin(), aFind.end());
    ASSERT_NE(it, aBytes.end());
    std::copy(aPut.begin(), aPut.end(), it);
}

void play(KrtSceneImporterC& importer)
{
    TickClockC clock(120, 8, 4096);
    importer.initialize(1, nullptr, &clock);
    TsgNode* pRoot = importer.get_root()->Get();
    TsgSpatial::PropagateRenderState(nullptr, pRoot);
    pRoot->UpdatePreprocessControllers(0.5f);
    pRoot->UpdateWorldTransform(0.5f);
    pRoot->RefreshWorldBound();
    pRoot->UpdatePostprocessControllers(0.5f);
}

TsgNode* child_node(TsgNode* pNode, int i)
{
    return pNode == nullptr ? nullptr : TsgObject::CastTo<TsgNode>(pNode->GetChild(i).Get());
}

// A save of the scene the importer holds, as a scene entry again.
std::vector<uint8_t> saved_again(KrtSceneImporterC& importer)
{
    TsgStream stream;
    stream.Insert(importer.get_root()->Get());
    std::vector<uint8_t> aBytes;
    EXPECT_TRUE(stream.SaveToBuffer(aBytes));
    return scene_entry(aBytes);
}

// Loads the scene entry, then what a save of that load writes, checking
// each; everything goes with the importers.
template <class Check>
void load_and_reload(const std::vector<uint8_t>& aStream, Check check)
{
    const int iLive = TsgObject::GetLiveCount();
    {
        KrtSceneImporterC importer;
        ASSERT_EQ(load_document(scene_entry(aStream), &importer), 0);
        check(importer, "loaded");
        KrtSceneImporterC reloaded;
        ASSERT_EQ(load_document(saved_again(importer), &reloaded), 0);
        check(reloaded, "saved and loaded again");
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "released with the scene";
}

TEST(KrtLinkPlan, ANodeThatIsItsOwnChildKeepsItsParentWhenAControllerNamesItFirst)
{
    // root -> R2 -> N -> G -> cube, G also its own child, and the root's
    // keyframe controller names G as its object, so the load meets G
    // through that plain link before its parent's.
    std::vector<uint8_t> aStream;
    {
        TsgSmartPointer<TsgNode> spRoot = named(new TsgNode, "root");
        TsgNode* pR2 = named(new TsgNode, "R2");
        TsgNode* pN = named(new TsgNode, "N");
        TsgNode* pG = named(new TsgNode, "G");
        TsgNode* pStandIn = new TsgNode;
        spRoot->AttachChild(pR2);
        pR2->AttachChild(pN);
        pN->AttachChild(pG);
        pG->AttachChild(new_triangle("cube"));
        pG->AttachChild(pStandIn);
        TsgKeyframeController* pKeys = new_keys();
        spRoot->AttachController(pKeys);
        pKeys->SetObject(pG);
        const std::uint32_t uCube = saved_address(spRoot.Get(), pG->GetChild(0).Get());
        const std::uint32_t uStandIn = saved_address(spRoot.Get(), pStandIn);
        const std::uint32_t uG = saved_address(spRoot.Get(), pG);
        TsgStream stream;
        stream.Insert(spRoot.Get());
        ASSERT_TRUE(stream.SaveToBuffer(aStream));
        // G's second child becomes G itself, as the stream allows.
        rewrite_words(aStream, {uCube, uStandIn}, {uCube, uG});
    }
    load_and_reload(aStream, [](KrtSceneImporterC& importer, const char* sWhen) {
        SCOPED_TRACE(sWhen);
        ASSERT_TRUE(*importer.get_root());
        play(importer);
        TsgNode* pRoot = importer.get_root()->Get();
        TsgNode* pN = child_node(child_node(pRoot, 0), 0);
        TsgNode* pG = child_node(pN, 0);
        ASSERT_NE(pG, nullptr) << "N lost its child";
        EXPECT_STREQ(pG->GetName(), "G");
        EXPECT_EQ(pG->GetParent(), pN);
        ASSERT_NE(pG->GetChild(0), nullptr);
        EXPECT_STREQ(pG->GetChild(0)->GetName(), "cube");
        EXPECT_EQ(pG->GetChild(1), nullptr) << "G kept itself";
        ASSERT_NE(pRoot->GetFirstController(), nullptr);
        EXPECT_EQ(pRoot->GetFirstController()->GetObject(), pG);
    });
}

TEST(KrtLinkPlan, AChainRunningOnIntoAMeshsChainKeepsTheMeshItReaches)
{
    // The root's controller K1 runs on into C, the first controller of
    // mesh M; C runs on into a morph whose target is M. M reaches C first,
    // but M is reached only through C's chain: K1 keeps C.
    std::vector<uint8_t> aStream;
    {
        TsgSmartPointer<TsgNode> spRoot = named(new TsgNode, "root");
        TsgSmartPointer<TsgTriMesh> spM = new_triangle("M");
        TsgKeyframeController* pK1 = named(new_keys(), "K1");
        TsgKeyframeController* pC = named(new_keys(), "C");
        auto* pMorph = named(new TsgMorphKiroController, "morph");
        spRoot->AttachController(pK1);
        spM->AttachController(pC);
        spM->AttachController(pMorph);
        raw_links::addMorphTarget(pMorph, spM.Get());
        // Past SetNext, which refuses a link into another's chain: a stream
        // can still hold one.
        raw_links::setNext(pK1, pC);
        TsgStream stream;
        stream.Insert(spRoot.Get());
        ASSERT_TRUE(stream.SaveToBuffer(aStream));
        // Let go of the loop by hand.
        pMorph->ClearMorphTargets();
        raw_links::setNext(pK1, nullptr);
    }
    load_and_reload(aStream, [](KrtSceneImporterC& importer, const char* sWhen) {
        SCOPED_TRACE(sWhen);
        ASSERT_TRUE(*importer.get_root());
        play(importer);
        TsgController* pK1 = importer.get_root()->Get()->GetFirstController();
        ASSERT_NE(pK1, nullptr);
        TsgController* pC = pK1->GetNext();
        ASSERT_NE(pC, nullptr) << "K1 lost its next";
        EXPECT_STREQ(pC->GetName(), "C");
        auto* pMorph = TsgObject::CastTo<TsgMorphKiroController>(pC->GetNext());
        ASSERT_NE(pMorph, nullptr);
        ASSERT_EQ(pMorph->GetMorphTargets().size(), 1u);
        TsgGeometry* pM = pMorph->GetMorphTargets()[0].Get();
        ASSERT_NE(pM, nullptr) << "the mesh is lost";
        EXPECT_STREQ(pM->GetName(), "M");
        EXPECT_EQ(pM->GetFirstController(), nullptr) << "C has two holders";
        EXPECT_NE(pM->GetVertexContainer(), nullptr);
    });
}

}  // namespace
