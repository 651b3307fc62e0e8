/*
 * Checks how scene objects are written to a stream and read back. Some tests save a tree built in
 * memory and compare the loaded one, including shared objects and parent links. Others put records
 * together byte by byte with spatialPart, nodeRecord and leafRecord, so that they can hold older
 * layouts, false counts, wrong link types or loops which a normal save would not give. In such
 * records an object is known by its address, links name addresses, and 0 is the null link.
 * TopLevel goes before the record of an object that the stream itself is to list; the rest are
 * reached through their holders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_switch_node.h"
#include "scene_test_objects.h"
#include "tests/engine/core/tsg_every_class_check.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

// Gives null when the child is of another class. The result is a bare pointer that holds nothing,
// so the node has to outlive its use.
template <class T>
T* childAs(const TsgNode& node, std::int32_t iIndex)
{
    return TsgObject::CastTo<T>(node.GetChild(iIndex).Get());
}

TEST(TsgSceneRecords, WholeTreeRoundTrip)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(8, 3);
    spRoot->SetName("root");
    spRoot->SetLocalTranslate({1, 2, 3});
    spRoot->SetLocalScale({2, 3, 4});
    spRoot->SetOffsetRotate({0.5f, 0.5f, 0.5f, 0.5f});
    spRoot->SetVisible(false);
    TsgSmartPointer<TsgAlphaState> spAlpha = new TsgAlphaState;
    TsgSmartPointer<TsgLightState> spLights = new TsgLightState;
    // One light in three places: the light state, the light node and the light target node. After
    // loading, all three must again share a single object rather than have one each.
    TsgSmartPointer<TsgSpotLight> spSpot = new TsgSpotLight;
    spSpot->SetAngle(20.0f);
    spLights->AttachLight(spSpot.Get());
    spRoot->SetRenderState(spAlpha.Get());
    spRoot->SetRenderState(spLights.Get());

    TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
    auto* pEffect = new TsgSceneTestEffect;
    pLeaf->AttachEffect(pEffect);
    pLeaf->AttachEffect(new TsgSceneTestEffect);
    spRoot->SetChild(0, pLeaf);
    auto* pSwitch = new TsgSwitchNode(2, 1);
    // Slot 0 of the switch stays empty on purpose: the child must come back in slot 1, or the
    // active index 1 would point at nothing.
    pSwitch->SetChild(1, makeLeaf("switched"));
    pSwitch->SetActiveChild(1);
    spRoot->SetChild(1, pSwitch);
    spRoot->SetChild(2, new TsgBillboardNode);
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spRoot->SetChild(3, new TsgCameraNode(spCamera.Get()));
    spRoot->SetChild(4, new TsgCameraTargetNode(spCamera.Get()));
    spRoot->SetChild(5, new TsgLightNode(spSpot.Get()));
    spRoot->SetChild(6, new TsgLightTargetNode(spSpot.Get()));
    // Slot 7 stays empty.

    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spRoot.Get());
    auto* pRoot = TsgObject::CastTo<TsgNode>(spLoaded.Get());
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetQuantity(), 8);
    EXPECT_EQ(pRoot->GetUsed(), 7);
    EXPECT_EQ(pRoot->GetGrowBy(), 3);
    EXPECT_FALSE(pRoot->IsVisible());
    EXPECT_EQ(pRoot->GetLocalScale().z, 4.0f);
    EXPECT_EQ(pRoot->GetOffsetRotate().y, 0.5f);
    const std::vector<TsgRenderState*> aStates = pRoot->GetRenderStates();
    ASSERT_EQ(aStates.size(), 2u);
    // The light state was set last and so stands at the head. A load that set the states one at a
    // time from the front would turn the order round.
    EXPECT_TRUE(aStates[0]->IsExactly(&TsgTypeOf<TsgLightState>)) << "list order is kept";
    EXPECT_TRUE(aStates[1]->IsExactly(&TsgTypeOf<TsgAlphaState>));
    auto* pLoadedLights = TsgObject::CastTo<TsgLightState>(aStates[0]);
    ASSERT_NE(pLoadedLights, nullptr);

    auto* pLoadedLeaf = childAs<TsgSceneTestLeaf>(*pRoot, 0);
    ASSERT_NE(pLoadedLeaf, nullptr);
    // Parent and effect target are back links; they have to lead to the loaded objects, not to the
    // saved ones.
    EXPECT_EQ(pLoadedLeaf->GetParent(), pRoot);
    ASSERT_NE(pLoadedLeaf->GetFirstEffect(), nullptr);
    EXPECT_EQ(pLoadedLeaf->GetFirstEffect()->GetTargetObject(), pLoadedLeaf);
    ASSERT_NE(pLoadedLeaf->GetFirstEffect()->GetNext(), nullptr);

    auto* pLoadedSwitch = childAs<TsgSwitchNode>(*pRoot, 1);
    ASSERT_NE(pLoadedSwitch, nullptr);
    EXPECT_EQ(pLoadedSwitch->GetActiveChild(), 1);
    EXPECT_FALSE(pLoadedSwitch->GetChild(0));
    EXPECT_EQ(pLoadedSwitch->GetUsed(), 1);
    EXPECT_NE(childAs<TsgBillboardNode>(*pRoot, 2), nullptr);

    auto* pCameraNode = childAs<TsgCameraNode>(*pRoot, 3);
    auto* pTargetNode = childAs<TsgCameraTargetNode>(*pRoot, 4);
    ASSERT_NE(pCameraNode, nullptr);
    ASSERT_NE(pTargetNode, nullptr);
    ASSERT_NE(pCameraNode->GetCamera(), nullptr);
    EXPECT_EQ(pCameraNode->GetCamera(), pTargetNode->GetCamera()) << "one shared camera";
    auto* pLightNode = childAs<TsgLightNode>(*pRoot, 5);
    auto* pLightTarget = childAs<TsgLightTargetNode>(*pRoot, 6);
    ASSERT_NE(pLightNode, nullptr);
    ASSERT_NE(pLightTarget, nullptr);
    auto* pLoadedSpot = TsgObject::CastTo<TsgSpotLight>(pLightNode->GetLight());
    ASSERT_NE(pLoadedSpot, nullptr);
    EXPECT_EQ(pLoadedSpot->GetAngle(), 20.0f);
    EXPECT_EQ(pLightTarget->GetLight(), pLoadedSpot);
    EXPECT_EQ(pLoadedLights->GetLight(0), pLoadedSpot) << "the light state holds the same light";
}

TEST(TsgSceneRecords, StreamedSizesOfEveryClass)
{
    // Node classes, lights, camera-less nodes and the test classes, from
    // records of zeros.
    EXPECT_GE(checkEveryStreamableClass(), 7 + 4 + 2);
    TsgSmartPointer<TsgSwitchNode> spSwitch = new TsgSwitchNode(3, 1);
    spSwitch->SetName("switch");
    TsgSmartPointer<TsgAlphaState> spAlpha = new TsgAlphaState;
    spSwitch->SetRenderState(spAlpha.Get());
    // 13 is the length of the class name and 6 that of "switch"; 21 is the rest of the object
    // part. The spatial part takes 121, plus 4 for its one render-state link. Then come 8 for
    // grow-by and child count, 4 for each of the three slots, empty or not, and 4 for the active
    // index: 189 in all.
    EXPECT_EQ(spSwitch->GetStreamedSize(), 13 + 6 + 21 + 121 + 4 + 8 + 4 * 3 + 4u);
    // The alpha state is a record of its own in the stream, while the empty slots add no record.
    EXPECT_EQ(savedSize(spSwitch.Get()), spSwitch->GetStreamedSize() + spAlpha->GetStreamedSize());
    TsgSmartPointer<TsgLightTargetNode> spTarget = new TsgLightTargetNode(new TsgPointLight, 0, 1);
    // No object name here, so just the 18 letters of the class name. With no slots, the node part
    // is 8 bytes, and the last 4 are the link to the light.
    EXPECT_EQ(spTarget->GetStreamedSize(), 18 + 21 + 121 + 8 + 4u);
    EXPECT_EQ(savedSize(spTarget.Get()), spTarget->GetStreamedSize() + spTarget->GetLight()->GetStreamedSize());
}

TEST(TsgSceneRecords, EmptyListsEndWithANullLinkAndZeroCount)
{
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    TsgStream saver;
    saver.Insert(spLeaf.Get());
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    ASSERT_GE(aBytes.size(), 8u);
    // A leaf's record ends with its spatial part, whose last two fields are the effect link and
    // the render-state count, 4 bytes each.
    EXPECT_EQ(std::vector<std::uint8_t>(aBytes.end() - 8, aBytes.end()), std::vector<std::uint8_t>(8, 0));
}

// The spatial part of a hand-made record: untouched transforms.
void spatialPart(StreamBytes& bytes, std::uint32_t uEffect, const std::vector<std::uint32_t>& aStates,
                 std::int32_t iCount)
{
    auto quaternion = [&] { bytes.F32(0).F32(0).F32(0).F32(0); };
    auto vector = [&](float f) { bytes.F32(f).F32(f).F32(f); };
    quaternion();
    vector(0);
    vector(1);
    quaternion();
    bytes.U8(1);
    quaternion();
    vector(0);
    vector(1);
    quaternion();
    bytes.U32(uEffect).I32(iCount);
    for (std::uint32_t u : aStates) {
        bytes.U32(u);
    }
}

// Builds the record up to the end of the node part, named "n" and its address so that a loaded
// node can be found by name. Classes derived from TsgNode pass their own class name, and the
// caller then appends their extra fields.
StreamBytes nodeRecord(std::uint32_t uAddress, bool bWithUsed, const std::vector<std::uint32_t>& aChildren,
                       const char* sClass = "TsgNode")
{
    StreamBytes bytes;
    bytes.Object(sClass, uAddress, "n" + std::to_string(uAddress));
    spatialPart(bytes, 0, {}, 0);
    bytes.I32(1);
    if (bWithUsed) {
        // This is the number of slots, not of filled ones: {2, 0, 3} stores 3 although two are in
        // use. A loader that trusted it would report the wrong count.
        bytes.I32(static_cast<std::int32_t>(aChildren.size()));
    }
    bytes.I32(static_cast<std::int32_t>(aChildren.size()));
    for (std::uint32_t u : aChildren) {
        bytes.U32(u);
    }
    return bytes;
}

StreamBytes leafRecord(std::uint32_t uAddress)
{
    StreamBytes bytes;
    bytes.Object("TsgSceneTestLeaf", uAddress, "leaf");
    spatialPart(bytes, 0, {}, 0);
    return bytes;
}

// Goes through a real file because the version stands in the file header. A header must have at
// least 16 characters, since substr throws on a shorter one.
bool loadFile(const std::string& sHeader, const StreamBytes& records, TsgStream& stream)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("tsg_scene_records_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                       sHeader.substr(16) + ".scn");
    {
        // The inner block closes the file, and so flushes it, before the stream opens it.
        std::ofstream file(path, std::ios::binary);
        std::string sPadded = sHeader;
        // A 20-character header gets one zero byte, which makes the 21 bytes that come before the
        // first record.
        sPadded.resize(21, '\0');
        file.write(sPadded.data(), static_cast<std::streamsize>(sPadded.size()));
        file.write(reinterpret_cast<const char*>(records.data()), records.size());
    }
    const bool bLoaded = stream.LoadFromFile(path.string().c_str());
    std::filesystem::remove(path);
    return bLoaded;
}

TEST(TsgSceneRecords, OldNodeRecordsCarryTheUsedCount)
{
    struct Case {
        const char* m_sHeader;
        bool m_bWithUsed;
    };
    // The used count is present in 1.00 and gone by 1.03, so reading it under the wrong version
    // would shift each field behind it.
    for (const Case& c : {Case{"Orvan3D Version 1.00", true}, Case{"Orvan3D Version 1.06", false},
                          Case{"Orvan3D Version 1.03", false}}) {
        StreamBytes records;
        records.TopLevel();
        // The record is built twice, once for its bytes and once for its size. Both temporaries
        // live until the end of the statement, so the pointer holds through the call.
        records.Raw(nodeRecord(1, c.m_bWithUsed, {2, 0, 3}).data(), nodeRecord(1, c.m_bWithUsed, {2, 0, 3}).size());
        records.Raw(leafRecord(2).data(), leafRecord(2).size());
        records.Raw(leafRecord(3).data(), leafRecord(3).size());
        TsgStream stream;
        ASSERT_TRUE(loadFile(c.m_sHeader, records, stream)) << c.m_sHeader;
        auto* pNode = TsgObject::CastTo<TsgNode>(stream.GetObjectAt(0));
        ASSERT_NE(pNode, nullptr) << c.m_sHeader;
        EXPECT_EQ(pNode->GetQuantity(), 3) << c.m_sHeader;
        // Two filled slots of three: the count comes from the links, not from the stored 3 of the
        // oldest form.
        EXPECT_EQ(pNode->GetUsed(), 2) << c.m_sHeader;
        EXPECT_NE(childAs<TsgSceneTestLeaf>(*pNode, 0), nullptr) << c.m_sHeader;
        EXPECT_NE(childAs<TsgSceneTestLeaf>(*pNode, 2), nullptr) << c.m_sHeader;
        // Saved again, always in the current form.
        EXPECT_EQ(savedSize(pNode) - 2 * childAs<TsgSpatial>(*pNode, 0)->GetStreamedSize(), pNode->GetStreamedSize());
    }
}

TEST(TsgSceneRecords, StoredCountsAreCheckedAgainstTheData)
{
    struct Case {
        const char* m_sName;
        std::int32_t m_iStates;
        std::int32_t m_iChildren;
        bool m_bLoads;
    };
    // The record holds one state link and two child links whatever the counts say. 1 << 28
    // children would need 2^30 bytes, which still fits in 32 bits, so the count has to be held
    // against the bytes that are left and not just against overflow.
    const Case aCases[] = {{"as stored", 1, 2, true},
                           {"render states beyond the data", 100000, 2, false},
                           {"negative render-state count", -1, 2, false},
                           {"children beyond the data", 1, 1 << 28, false},
                           {"negative child count", 1, -5, false}};
    for (const Case& c : aCases) {
        StreamBytes bytes;
        bytes.TopLevel().Object("TsgNode", 1, "root");
        spatialPart(bytes, 0, {0}, c.m_iStates);
        bytes.I32(1).I32(c.m_iChildren).U32(0).U32(0);
        TsgStream stream;
        EXPECT_EQ(stream.LoadFromBuffer(0, bytes.size(), bytes.data()), c.m_bLoads) << c.m_sName;
        // A failed load must not leave a half-read node behind in the stream.
        EXPECT_EQ(stream.GetObjectCount(), c.m_bLoads ? 1 : 0) << c.m_sName;
    }
}

TEST(TsgSceneRecords, LinksOfTheWrongKindOrBackIntoTheTreeAreDropped)
{
    StreamBytes bytes;
    bytes.TopLevel();
    // 1 holds 2 and itself; 2 holds 1 (a loop) and a camera; 4 is a camera
    // node linked to a leaf.
    bytes.Raw(nodeRecord(1, false, {2, 1}).data(), nodeRecord(1, false, {2, 1}).size());
    bytes.Raw(nodeRecord(2, false, {1, 3}).data(), nodeRecord(2, false, {1, 3}).size());
    // Top level, so that the stream holds it once its link is dropped.
    bytes.TopLevel().Object("TsgCamera", 3);
    // The number and width of these fields have to make up one whole camera record, because the
    // next record starts right behind it.
    for (int i = 0; i < 22; ++i) {
        bytes.F32(1.0f);
    }
    bytes.I32(6);
    for (int i = 0; i < 24; ++i) {
        bytes.F32(0.0f);
    }
    bytes.I32(0).F32(1).F32(1).U8(0).U8(2).U8(0).U8(0).F32(1).F32(2);
    StreamBytes cameraNode = nodeRecord(4, false, {}, "TsgCameraNode");
    // The camera link follows the node part; address 5 is the leaf below.
    cameraNode.U32(5);
    bytes.TopLevel().Raw(cameraNode.data(), cameraNode.size());
    StreamBytes leaf = leafRecord(5);
    bytes.TopLevel().Raw(leaf.data(), leaf.size());
    // A leaf whose state and effect links name a node.
    bytes.TopLevel().Object("TsgSceneTestLeaf", 6, "odd");
    spatialPart(bytes, 1, {1, 0}, 2);

    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    // The top-level objects are 1, 3, 4, 5 and 6, in that order, so index 2 is the camera node and
    // index 4 the odd leaf. Node 2 is reached through node 1.
    ASSERT_EQ(stream.GetObjectCount(), 5);
    auto* pOne = TsgObject::CastTo<TsgNode>(stream.GetObjectAt(0));
    ASSERT_NE(pOne, nullptr);
    auto* pTwo = childAs<TsgNode>(*pOne, 0);
    ASSERT_NE(pTwo, nullptr);
    EXPECT_FALSE(pOne->GetChild(1)) << "a node is not its own child";
    EXPECT_FALSE(pTwo->GetChild(0)) << "no loop back to an ancestor";
    EXPECT_FALSE(pTwo->GetChild(1)) << "a camera is not a spatial";
    EXPECT_EQ(pOne->GetUsed(), 1);
    // With a loop left in the tree, this recursion would not come to an end.
    pOne->UpdateWorldTransform(0.0f);  // ends

    auto* pCameraNode = TsgObject::CastTo<TsgCameraNode>(stream.GetObjectAt(2));
    ASSERT_NE(pCameraNode, nullptr);
    EXPECT_EQ(pCameraNode->GetCamera(), nullptr) << "a leaf is not a camera";
    // The update has to cope with a camera node that has no camera.
    pCameraNode->UpdateWorldTransform(0.0f);

    auto* pOdd = TsgObject::CastTo<TsgSceneTestLeaf>(stream.GetObjectAt(4));
    ASSERT_NE(pOdd, nullptr);
    EXPECT_EQ(pOdd->GetFirstEffect(), nullptr);
    // Both entries count, the dropped link to the node as well as the stored null. Code that walks
    // the list must therefore expect empty entries, as the lookup and the pass below do.
    EXPECT_EQ(pOdd->GetRenderStateCount(), 2u) << "the entries stay, empty";
    EXPECT_FALSE(pOdd->GetRenderState(TsgRenderState::ALPHA));
    TsgSpatial::PropagateRenderState(nullptr, pOdd);
    EXPECT_EQ(pOdd->m_aResolved[TsgRenderState::ALPHA].Get(), defaultStateTable[TsgRenderState::ALPHA]);
}

// Which holder each child of hand-made node records ends with: a spatial
// takes one parent, the first the load's walk from the top-level objects
// meets, and no link back along the walk's path is kept.
TEST(TsgSceneRecords, EachChildTakesTheFirstHolderWhoseLinkClosesNoLoop)
{
    struct Node {
        std::uint32_t uAddress;
        bool bTopLevel;
        std::vector<std::uint32_t> aChildren;
    };
    struct Case {
        const char* sWhat;
        std::vector<Node> aNodes;
        // Per node in record order: the address of its parent, 0 for none.
        std::vector<std::uint32_t> aParents;
    };
    const Case aCases[] = {
        // C's first holder by address, A, would close a loop: C goes to B,
        // which the walk from the top meets first and which closes none.
        {"a child's later holder", {{1, false, {2}}, {2, false, {1}}, {3, true, {1}}}, {3, 1, 0}},
        {"two holders of one child", {{1, true, {3}}, {2, true, {3}}, {3, false, {}}}, {0, 0, 1}},
        {"a holder that comes after its child", {{1, false, {}}, {2, true, {1}}}, {2, 0}},
        {"a loop of three", {{1, true, {2}}, {2, false, {3}}, {3, false, {1}}}, {0, 1, 2}},
        {"a node holding itself", {{1, true, {1}}}, {0}},
    };
    for (const Case& c : aCases) {
        StreamBytes bytes;
        for (const Node& node : c.aNodes) {
            if (node.bTopLevel) {
                bytes.TopLevel();
            }
            const StreamBytes record = nodeRecord(node.uAddress, false, node.aChildren);
            bytes.Raw(record.data(), record.size());
        }
        // Taken before the stream exists and compared once the inner block has destroyed it.
        // Objects holding each other in a loop would keep their reference counts above zero and
        // show up here as extra live objects.
        const int iLive = TsgObject::GetLiveCount();
        {
            TsgStream stream;
            ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data())) << c.sWhat;
            for (std::size_t i = 0; i < c.aNodes.size(); ++i) {
                const std::string sName = "n" + std::to_string(c.aNodes[i].uAddress);
                TsgObject* pFound = nullptr;
                // Nodes that are not top level can be found only through those that are, so each
                // top-level tree is searched until the name turns up.
                for (int t = 0; t < stream.GetObjectCount() && pFound == nullptr; ++t) {
                    pFound = stream.GetObjectAt(t)->FindByName(sName.c_str());
                }
                auto* pNode = TsgObject::CastTo<TsgNode>(pFound);
                ASSERT_NE(pNode, nullptr) << c.sWhat << ", " << sName;
                const TsgNode* pParent = pNode->GetParent();
                const std::string sParent = pParent != nullptr ? pParent->GetName() : "none";
                const std::string sExpected = c.aParents[i] != 0 ? "n" + std::to_string(c.aParents[i]) : "none";
                EXPECT_EQ(sParent, sExpected) << c.sWhat << ", " << sName;
            }
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sWhat << ": no loop of holds";
    }
}

TEST(TsgSceneRecords, StoredSwitchIndexOutsideTheChildrenDrawsNothing)
{
    StreamBytes bytes;
    bytes.TopLevel();
    StreamBytes node = nodeRecord(1, false, {2}, "TsgSwitchNode");
    // The active index comes last in a switch record. The node has one child, so 9 is far out of
    // range.
    node.I32(9);
    bytes.Raw(node.data(), node.size());
    StreamBytes leaf = leafRecord(2);
    bytes.Raw(leaf.data(), leaf.size());
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pSwitch = TsgObject::CastTo<TsgSwitchNode>(stream.GetObjectAt(0));
    ASSERT_NE(pSwitch, nullptr);
    // The index is kept as stored; drawing and picking are what must check it against the
    // children.
    EXPECT_EQ(pSwitch->GetActiveChild(), 9);
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    // The log is shared between tests, so entries from before would spoil the check that nothing
    // was drawn.
    sceneLog().clear();
    TsgSpatial::DrawIfVisible(&renderer, pSwitch);
    TsgSpatial::PickArray aResults;
    // The ray starts at z = -5 and runs along +z through the origin, where the untouched
    // transforms leave the leaf.
    pSwitch->Pick({0, 0, -5}, {0, 0, 1}, aResults);
    EXPECT_TRUE(sceneLog().empty());
    EXPECT_TRUE(aResults.empty());
}

TEST(TsgSceneRecords, DebugTrees)
{
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    // The qualified name calls the spatial version directly, so only that part of the leaf's tree
    // is checked.
    TsgStringTreePtr pTree = spLeaf->TsgSpatial::BuildStringTree(true);
    EXPECT_EQ(pTree->GetStringCount(), 12);
    EXPECT_EQ(pTree->GetChildCount(), 1);
    EXPECT_STREQ(pTree->GetString(0), "TsgSpatial <leaf>");
    EXPECT_STREQ(pTree->GetString(11), "visible = true");
    EXPECT_STREQ(pTree->GetString(9), "node bound = (x: 0.000000, y: 0.000000, z: 0.000000, r: 0.000000)");
    spLeaf->AttachEffect(new TsgSceneTestEffect);
    spLeaf->AttachEffect(new TsgSceneTestEffect);
    // A tree shows the object as it was when built, so it is built anew after each change. Two
    // effects add one group with two entries, not two groups.
    pTree = spLeaf->TsgSpatial::BuildStringTree(true);
    ASSERT_EQ(pTree->GetChildCount(), 2);
    EXPECT_STREQ(pTree->GetChild(1)->GetString(0), "Effect States");
    EXPECT_EQ(pTree->GetChild(1)->GetChildCount(), 2);
    spLeaf->SetRenderState(new TsgAlphaState);
    pTree = spLeaf->TsgSpatial::BuildStringTree(true);
    ASSERT_EQ(pTree->GetChildCount(), 3);
    EXPECT_STREQ(pTree->GetChild(2)->GetString(0), "Render States");

    TsgSmartPointer<TsgNode> spNode = new TsgNode(3, 2);
    spNode->SetChild(1, makeLeaf("child"));
    pTree = spNode->BuildStringTree(true);
    EXPECT_EQ(pTree->GetStringCount(), 4);
    EXPECT_STREQ(pTree->GetString(1), "quantity = 3");
    EXPECT_STREQ(pTree->GetString(2), "used = 1");
    EXPECT_STREQ(pTree->GetString(3), "grow by = 2");
    // The spatial part and the single child; the two empty slots get no entry.
    ASSERT_EQ(pTree->GetChildCount(), 2);
    ASSERT_TRUE(pTree->ExpandChild(0));
    EXPECT_EQ(pTree->GetChild(0)->GetStringCount(), 12) << "the spatial part";

    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    TsgSmartPointer<TsgCameraNode> spCameraNode = new TsgCameraNode(spCamera.Get());
    spCameraNode->AttachChild(makeLeaf("not listed"));
    pTree = spCameraNode->BuildStringTree(true);
    EXPECT_EQ(pTree->GetChildCount(), 2) << "spatial part and camera, not the children";
    EXPECT_EQ(pTree->GetChild(1)->GetObject(), spCamera.Get());
    TsgSmartPointer<TsgCameraTargetNode> spTargetNode = new TsgCameraTargetNode(spCamera.Get());
    EXPECT_EQ(spTargetNode->BuildStringTree(true)->GetChildCount(), 1);
    TsgSmartPointer<TsgSwitchNode> spSwitch = new TsgSwitchNode;
    pTree = spSwitch->BuildStringTree(true);
    // Just the title line: the four lines of the node part sit one level down.
    EXPECT_EQ(pTree->GetStringCount(), 1);
    ASSERT_TRUE(pTree->ExpandChild(0));
    EXPECT_EQ(pTree->GetChild(0)->GetStringCount(), 4) << "the node part";
}

}  // namespace

namespace {

// Gives an empty pointer, and records a failure, when the bytes do not load as exactly one
// top-level object. Callers check the result before using it.
TsgSmartPointer<TsgObject> saveAndLoad(TsgObject* pRoot)
{
    // Holds the object for the whole call, whatever references the saver takes and releases.
    TsgSmartPointer<TsgObject> spKeep = pRoot;
    TsgStream saver;
    saver.Insert(pRoot);
    std::vector<std::uint8_t> aBytes;
    EXPECT_TRUE(saver.SaveToBuffer(aBytes));
    TsgStream loader;
    if (!loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()) ||
        loader.GetObjectCount() != 1) {
        ADD_FAILURE() << "the saved bytes do not load";
        return {};
    }
    // Becomes a smart pointer before the loader is destroyed, so the loaded tree outlives the
    // stream it came from.
    return loader.GetObjectAt(0);
}

// Streams that link one spatial from several slots or nodes: the first link
// in the link pass (the node of the lower saved address, its lower slot)
// keeps it, every other one is dropped, so a pass meets it once.
TEST(TsgSceneRecords, ASpatialLinkedTwiceKeepsOneParent)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(3, 1);
    TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
    auto* pOther = new TsgNode(1, 1);
    pOther->SetName("other");
    spRoot->SetChild(0, pLeaf);
    spRoot->SetChild(1, pLeaf);
    spRoot->SetChild(2, pOther);
    pOther->SetChild(0, pLeaf);

    TsgSmartPointer<TsgObject> spLoaded = saveAndLoad(spRoot.Get());
    auto* pRoot = TsgObject::CastTo<TsgNode>(spLoaded.Get());
    ASSERT_NE(pRoot, nullptr);
    std::vector<TsgObject*> aFound;
    pRoot->CollectByName("leaf", aFound);
    ASSERT_EQ(aFound.size(), 1u);
    auto* pLoadedLeaf = static_cast<TsgSpatial*>(aFound[0]);
    auto* pLoadedOther = TsgObject::CastTo<TsgNode>(pRoot->FindByName("other"));
    ASSERT_NE(pLoadedOther, nullptr);
    // Adds up the three comparisons, each 0 or 1. Which link survives is left open, because it
    // depends on addresses the test does not control.
    const int iLinks = (pRoot->GetChild(0).Get() == pLoadedLeaf) + (pRoot->GetChild(1).Get() == pLoadedLeaf) +
                       (pLoadedOther->GetChild(0).Get() == pLoadedLeaf);
    EXPECT_EQ(iLinks, 1);
    ASSERT_NE(pLoadedLeaf->GetParent(), nullptr);
    const TsgNode* pParent = pLoadedLeaf->GetParent();
    // If the root keeps the leaf, it has two filled slots, the leaf and "other"; if "other" keeps
    // it, that node has one. Dropped links must not be counted as used.
    EXPECT_EQ(pParent->GetUsed(), pParent == pRoot ? 2 : 1);
}

// A chain of nodes whose two slots both link the next one: 2^depth paths to
// the leaf at its end. Loaded, every node has one child and the leaf is met
// once, so the passes take linear time.
TEST(TsgSceneRecords, DoublyLinkedChainLoadsAsAChain)
{
    // 2^24 is over 16 million paths, so the update and draw below would show at once if double
    // links survived the load.
    const int kDepth = 24;
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(2, 1);
    TsgNode* pNode = spRoot.Get();
    for (int i = 0; i < kDepth; ++i) {
        auto* pNext = new TsgNode(2, 1);
        pNode->SetChild(0, pNext);
        pNode->SetChild(1, pNext);
        pNode = pNext;
    }
    pNode->SetChild(0, makeLeaf("leaf"));

    TsgSmartPointer<TsgObject> spLoaded = saveAndLoad(spRoot.Get());
    auto* pRoot = TsgObject::CastTo<TsgNode>(spLoaded.Get());
    ASSERT_NE(pRoot, nullptr);
    std::vector<TsgObject*> aFound;
    pRoot->CollectByName("leaf", aFound);
    EXPECT_EQ(aFound.size(), 1u);
    pRoot->UpdateWorldTransform(0.0f);
    FakeRenderer renderer;
    pRoot->Draw(&renderer);
    int iDepth = 0;
    // Walks down until the child is the leaf, which is no TsgNode and casts to null. The start
    // node counts too, hence 24 + 1 = 25 nodes.
    for (TsgNode* p = pRoot; p != nullptr; ++iDepth) {
        ASSERT_EQ(p->GetUsed(), 1) << "depth " << iDepth;
        // Either slot may have kept the link, so the filled one is taken.
        TsgSpatial* pChild = p->GetChild(0) ? p->GetChild(0).Get() : p->GetChild(1).Get();
        p = TsgObject::CastTo<TsgNode>(pChild);
    }
    EXPECT_EQ(iDepth, kDepth + 1);
}

// A stored grow-by near 2^31 would make the next attach ask for that many
// slots: it loads bounded, and an attach after the load works.
TEST(TsgSceneRecords, HugeStoredGrowByLoadsBounded)
{
    for (std::int32_t iGrowBy : {std::numeric_limits<std::int32_t>::max(), (1 << 30) + 7, 70000}) {
        SCOPED_TRACE(iGrowBy);
        // The constructor and the save take the step as it is; the bound applies on load. Even
        // 70000 comes back as the maximum.
        TsgSmartPointer<TsgNode> spRoot = new TsgNode(1, iGrowBy);
        spRoot->SetChild(0, makeLeaf("a"));
        TsgSmartPointer<TsgObject> spLoaded = saveAndLoad(spRoot.Get());
        auto* pRoot = TsgObject::CastTo<TsgNode>(spLoaded.Get());
        ASSERT_NE(pRoot, nullptr);
        EXPECT_EQ(pRoot->GetGrowBy(), TsgNode::MAX_LOADED_GROW_BY);
        // The single slot is taken by "a", so this attach has to grow the node: "b" lands in slot
        // 1, and the quantity rises from 1 by one bounded step.
        EXPECT_EQ(pRoot->AttachChild(makeLeaf("b")), 1);
        EXPECT_EQ(pRoot->GetQuantity(), 1 + TsgNode::MAX_LOADED_GROW_BY);
    }
    // Steps a scene can use load as stored.
    TsgSmartPointer<TsgNode> spSmall = new TsgNode(1, 3);
    TsgSmartPointer<TsgObject> spLoaded = saveAndLoad(spSmall.Get());
    ASSERT_NE(spLoaded.Get(), nullptr);
    EXPECT_EQ(TsgObject::CastTo<TsgNode>(spLoaded.Get())->GetGrowBy(), 3);
}

}  // namespace
