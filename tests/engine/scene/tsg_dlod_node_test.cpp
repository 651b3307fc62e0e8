/*
 * Checks a node that draws at most one of its children, the first slot whose distance range holds
 * the distance from the camera to the node's centre. In most tests a world update first gives the
 * node its scale and place, then a draw through a fake renderer makes the choice, which is read
 * back from the node and from the shared scene log. The remaining tests cover what surrounds that
 * choice: children are updated whether drawn or not, the range arrays grow as slots are set, and
 * the streamed record loads, saves and refuses bad counts.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_dlod_node.h"
#include "scene_record_bytes.h"
#include "scene_test_objects.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

// Draws a spatial as seen by its own camera and tells which leaves were drawn. The camera is made
// by its member initializer, so it exists by the time the constructor body hands it to the
// renderer; being declared before the renderer, it is also destroyed after it.
struct Viewer {
    Viewer() { m_renderer.m_pCamera = m_spCamera.Get(); }
    std::vector<std::string> Draw(TsgSpatial* pSpatial)
    {
        // The log is shared by all scene test objects and keeps entries between calls, so without
        // this a second draw would report the first one's leaves too.
        sceneLog().clear();
        TsgSpatial::DrawIfVisible(&m_renderer, pSpatial);
        std::vector<std::string> aDrawn;
        for (const std::string& s : sceneLog()) {
            if (s.ends_with(" draw")) {
                // Cuts the five characters of " draw", so "near draw" gives "near".
                aDrawn.push_back(s.substr(0, s.size() - 5));
            }
        }
        return aDrawn;
    }
    TsgSmartPointer<TsgCamera> m_spCamera = new TsgCamera;
    FakeRenderer m_renderer;
};

// Two leaves "near" and "far" in slots 0 and 1 with the given ranges.
TsgSmartPointer<TsgDlodNode> twoLevels(float fMin0, float fMax0, float fMin1, float fMax1)
{
    // Room for two ranges to begin with, and a growth step of 1 for slots set later.
    TsgSmartPointer<TsgDlodNode> spNode = new TsgDlodNode(2, 1);
    spNode->SetChild(0, makeLeaf("near"));
    spNode->SetChild(1, makeLeaf("far"));
    spNode->SetRange(0, fMin0, fMax0);
    spNode->SetRange(1, fMin1, fMax1);
    return spNode;
}

TEST(TsgDlodNode, DistanceChoosesTheFirstRangeHoldingIt)
{
    // Two ranges as min, max, min, max, the uniform scale of the root, the camera's distance, and
    // the slot expected to be active, -1 for none.
    struct Case {
        const char* m_sName;
        float m_afRanges[4];
        float m_fScale;
        float m_fDistance;
        std::int32_t m_iActive;
    };
    // Ranges are half open, so a shared end belongs to the later slot. The signed ends matter
    // because the node keeps its world ranges squared: -5 squared is 25, and distance 3 squared is
    // 9, so comparing squares alone would wrongly leave 3 out of [-5, 10). Likewise a maximum of
    // -inf squares to +inf and would hold everything.
    const Case aCases[] = {
        {"inside the first", {0, 10, 10, 100}, 1, 5, 0},
        {"exactly 10 is the second's minimum", {0, 10, 10, 100}, 1, 10, 1},
        {"just below 10", {0, 10, 10, 100}, 1, 9.999f, 0},
        {"beyond every range", {0, 10, 10, 100}, 1, 150, -1},
        {"exactly the last maximum", {0, 10, 10, 100}, 1, 100, -1},
        {"scale 2: 10 is still the first", {0, 10, 10, 100}, 2, 10, 0},
        {"scale 2: 20 starts the second", {0, 10, 10, 100}, 2, 20, 1},
        {"scale 2: 150 is inside [20, 200)", {0, 10, 10, 100}, 2, 150, 1},
        {"scale 2: 200 is outside", {0, 10, 10, 100}, 2, 200, -1},
        // A mirrored root: the ranges scale by the size of the scale.
        {"scale -1: 5 is the first", {0, 10, 10, 100}, -1, 5, 0},
        {"scale -1: 10 starts the second", {0, 10, 10, 100}, -1, 10, 1},
        {"scale -1: 100 is outside", {0, 10, 10, 100}, -1, 100, -1},
        {"scale -2: 10 is still the first", {0, 10, 10, 100}, -2, 10, 0},
        {"scale -2: 150 is inside [20, 200)", {0, 10, 10, 100}, -2, 150, 1},
        {"scale -2: 200 is outside", {0, 10, 10, 100}, -2, 200, -1},
        {"overlap goes to slot order", {0, 50, 20, 100}, 1, 30, 0},
        {"[-inf, inf) holds a near distance", {-INFINITY, INFINITY, 0, 10}, 1, 5, 0},
        {"[-inf, inf) holds distance 0", {-INFINITY, INFINITY, 0, 10}, 1, 0, 0},
        {"[-inf, inf) holds a far distance", {-INFINITY, INFINITY, 0, 10}, 2, 1e6f, 0},
        {"a negative minimum holds what is below its size", {-5, 10, 0, 100}, 1, 3, 0},
        {"a range ending at 0 holds nothing", {-10, 0, 0, 100}, 1, 3, 1},
        {"a range ending at -inf holds nothing", {0, -INFINITY, 0, 100}, 1, 3, 1},
        {"a NaN end holds nothing", {NAN, 10, 0, 100}, 1, 3, 1},
    };
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        spRoot->SetLocalScale({c.m_fScale, c.m_fScale, c.m_fScale});
        TsgSmartPointer<TsgDlodNode> spNode =
            twoLevels(c.m_afRanges[0], c.m_afRanges[1], c.m_afRanges[2], c.m_afRanges[3]);
        spRoot->AttachChild(spNode.Get());
        // The draw below starts at the node and not at the root, so the root's scale has to be
        // brought down to it here.
        spRoot->UpdateWorldTransform(0.0f);

        Viewer viewer;
        // The node's centre is at the origin and stays there under any scale, so the camera's z is
        // the distance itself.
        viewer.m_spCamera->SetLocation({0, 0, c.m_fDistance});
        const std::vector<std::string> aDrawn = viewer.Draw(spNode.Get());
        EXPECT_EQ(spNode->GetActiveChild(), c.m_iActive) << c.m_sName;
        const std::vector<std::string> aExpected =
            c.m_iActive < 0 ? std::vector<std::string>{}
                            : std::vector<std::string>{c.m_iActive == 0 ? "near" : "far"};
        EXPECT_EQ(aDrawn, aExpected) << c.m_sName;
        // A square can't show the sign of its end, so only positive maxima are compared. With
        // scale -2 and maximum 10 the value is 4 x 100 = 400, the square of 20.
        if (c.m_afRanges[1] > 0) {
            EXPECT_FLOAT_EQ(spNode->GetWorldMaxSquared()[0],
                            c.m_fScale * c.m_fScale * c.m_afRanges[1] * c.m_afRanges[1])
                << c.m_sName;
        }
    }
}

// Random ranges, ends from every kind (infinite, negative, 0, NaN, sizes),
// and random distances, under plain and mirrored scales: the slot chosen is
// the first whose world range [|scale| x min, |scale| x max) holds the
// distance, as told without squares.
TEST(TsgDlodNode, RandomRangesChooseTheFirstHoldingTheDistance)
{
    // A fixed seed repeats the same cases on each run with the same standard library.
    std::mt19937 rng(4145);
    const float aEnds[] = {-INFINITY, -50, -1, 0, 0.5f, 3, 10, 40, 200, INFINITY, NAN};
    std::uniform_int_distribution<int> end(0, static_cast<int>(std::size(aEnds)) - 1);
    std::uniform_real_distribution<float> distance(0.0f, 500.0f);
    const float aScales[] = {0.5f, 1.0f, 2.0f, -1.0f, -2.0f};
    int iChosen = 0;
    for (int iCase = 0; iCase < 700; ++iCase) {
        // The five scales take turns, 140 cases each before any are skipped.
        const float fScale = aScales[static_cast<std::size_t>(iCase) % std::size(aScales)];
        const float afRanges[4] = {aEnds[end(rng)], aEnds[end(rng)], aEnds[end(rng)], aEnds[end(rng)]};
        const float fDistance = distance(rng);
        std::int32_t iExpected = -1;
        bool bNearAnEnd = false;
        // Goes from the last slot to the first so that the lower slot overwrites the higher: at
        // scale 1 and distance 30, [0, 40) and [3, 200) both hold it, and slot 0 is what remains.
        for (int j = 1; j >= 0; --j) {
            const double fMin = std::fabs(static_cast<double>(fScale)) * afRanges[2 * j];
            const double fMax = std::fabs(static_cast<double>(fScale)) * afRanges[2 * j + 1];
            for (double fEnd : {fMin, fMax}) {
                // Within 0.01 of an end, rounding in float squares may fall on the other side from
                // this reckoning in doubles. Infinite and NaN ends never count as near, since the
                // comparison is false for them.
                bNearAnEnd = bNearAnEnd || std::fabs(fEnd - fDistance) < 1e-2;
            }
            // A NaN end makes one of these comparisons false, so such a range holds nothing
            // without a test of its own.
            if (fMin <= fDistance && fDistance < fMax) {
                iExpected = j;
            }
        }
        if (bNearAnEnd) {
            continue;
        }
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        spRoot->SetLocalScale({fScale, fScale, fScale});
        TsgSmartPointer<TsgDlodNode> spNode = twoLevels(afRanges[0], afRanges[1], afRanges[2], afRanges[3]);
        spRoot->AttachChild(spNode.Get());
        spRoot->UpdateWorldTransform(0.0f);
        Viewer viewer;
        viewer.m_spCamera->SetLocation({0, 0, fDistance});
        viewer.Draw(spNode.Get());
        EXPECT_EQ(spNode->GetActiveChild(), iExpected)
            << "ranges [" << afRanges[0] << ", " << afRanges[1] << ") [" << afRanges[2] << ", " << afRanges[3]
            << "), scale " << fScale << ", distance " << fDistance;
        iChosen += iExpected >= 0 ? 1 : 0;
    }
    // Without this the test could pass on cases that nearly all expect no slot.
    EXPECT_GT(iChosen, 50) << "the draws must also choose a slot";
}

// The centre (0, 5, 0) doubles to (0, 10, 0) and moves to (100, 10, 0). Distance 15 is outside the
// unscaled near range [0, 10), so drawing "near" needs the scaled range. An unscaled centre would
// be about 15.8 away and still choose "near", which is why its y is checked as well.
TEST(TsgDlodNode, CentreIsPlacedByTheWorldTriple)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    spRoot->SetLocalTranslate({100, 0, 0});
    spRoot->SetLocalScale({2, 2, 2});
    TsgSmartPointer<TsgDlodNode> spNode = twoLevels(0, 10, 10, 100);
    spNode->SetModelCenter({0, 5, 0});
    spRoot->AttachChild(spNode.Get());
    spRoot->UpdateWorldTransform(0.0f);

    Viewer viewer;
    viewer.m_spCamera->SetLocation({100, 10, 15});  // 15 from (100, 10, 0): inside [0, 20)
    EXPECT_EQ(viewer.Draw(spNode.Get()), std::vector<std::string>{"near"});
    EXPECT_EQ(spNode->GetWorldCenter().x, 100.0f);
    EXPECT_EQ(spNode->GetWorldCenter().y, 10.0f);
}

TEST(TsgDlodNode, BeyondEveryRangeNothingIsDrawnOrPicked)
{
    TsgSmartPointer<TsgDlodNode> spNode = twoLevels(0, 10, 10, 100);
    // Starts with a slot active, so that the empty results show the draw took the choice away and
    // did not merely leave it unset.
    spNode->SetActiveChild(0);
    Viewer viewer;
    viewer.m_spCamera->SetLocation({0, 0, 150});
    EXPECT_TRUE(viewer.Draw(spNode.Get()).empty());
    TsgSpatial::PickArray aResults;
    // The pick is given no camera, so it has to follow the draw that settled the active child.
    spNode->Pick({0, 0, -10}, {0, 0, 1}, aResults);
    EXPECT_TRUE(aResults.empty());
}

TEST(TsgDlodNode, EveryChildIsUpdatedDrawnOrNot)
{
    TsgSmartPointer<TsgDlodNode> spNode = twoLevels(0, 10, 10, 100);
    spNode->SetLocalTranslate({0, 0, 3});
    TsgSceneTestLeaf* pNear = TsgObject::CastTo<TsgSceneTestLeaf>(spNode->GetChild(0).Get());
    TsgSceneTestLeaf* pFar = TsgObject::CastTo<TsgSceneTestLeaf>(spNode->GetChild(1).Get());
    spNode->UpdateWorldTransform(4.0f);
    EXPECT_EQ(spNode->GetStoredTime(), 4.0f);
    EXPECT_EQ(pNear->GetLastUpdateTime(), 4.0f) << "before any draw";
    EXPECT_EQ(pFar->GetLastUpdateTime(), 4.0f);
    EXPECT_EQ(pFar->GetWorldTranslate().z, 3.0f);

    Viewer viewer;
    // One unit from the node at z = 3, inside the near range, so "far" is the child left undrawn.
    viewer.m_spCamera->SetLocation({0, 0, 4});
    EXPECT_EQ(viewer.Draw(spNode.Get()), std::vector<std::string>{"near"});
    EXPECT_EQ(pNear->GetLastUpdateTime(), 4.0f) << "the draw updates nothing";

    // A later update without a draw reaches both levels.
    spNode->SetLocalTranslate({0, 0, 6});
    // "near" is still the active child from the draw above, so the new time and place on "far"
    // show that the update does not go by the active child.
    spNode->UpdateWorldTransform(5.0f);
    EXPECT_EQ(pNear->GetLastUpdateTime(), 5.0f);
    EXPECT_EQ(pFar->GetLastUpdateTime(), 5.0f);
    EXPECT_EQ(pFar->GetWorldTranslate().z, 6.0f);
}

TEST(TsgDlodNode, SettingPastTheArraysGrowsToTheIndex)
{
    TsgSmartPointer<TsgDlodNode> spNode = new TsgDlodNode(1, 1);
    // One step from size 1 would reach only 2, while index 5 needs 6 entries. The minimum and its
    // world square grow together.
    spNode->SetMinDistance(5, 3.0f);
    ASSERT_EQ(spNode->GetMinDistances().size(), 6u) << "the step alone would leave the index outside";
    EXPECT_EQ(spNode->GetMinDistances()[5], 3.0f);
    EXPECT_EQ(spNode->GetWorldMinSquared().size(), 6u);
    EXPECT_EQ(spNode->GetMaxDistances().size(), 1u) << "each pair grows on its own";
    // Slot 1 is past the single maximum but within the six minima, so only the maxima grow.
    spNode->SetRange(1, 1.0f, 2.0f);
    EXPECT_EQ(spNode->GetMaxDistances().size(), 2u);
    EXPECT_EQ(spNode->GetMinDistances().size(), 6u);
}

TEST(TsgDlodNode, FewerRangesThanChildrenNeverReadPastThem)
{
    // Four children, ranges for one slot only: the others cannot be chosen.
    TsgSmartPointer<TsgDlodNode> spNode = new TsgDlodNode(1, 0);
    // Setting children past the first slot grows the child list but not the ranges, as the size
    // check below confirms.
    for (int i = 0; i < 4; ++i) {
        spNode->SetChild(i, makeLeaf(("c" + std::to_string(i)).c_str()));
    }
    spNode->SetRange(0, 5.0f, 10.0f);
    ASSERT_EQ(spNode->GetMinDistances().size(), 1u);
    Viewer viewer;
    // Distance 1 misses [5, 10), so the search goes on to slots 1 to 3, which have children and no
    // range. Distance 7 then shows that slot 0 can still be chosen.
    viewer.m_spCamera->SetLocation({0, 0, 1});
    EXPECT_TRUE(viewer.Draw(spNode.Get()).empty());
    viewer.m_spCamera->SetLocation({0, 0, 7});
    EXPECT_EQ(viewer.Draw(spNode.Get()), std::vector<std::string>{"c0"});
}

// The record written field by field from its layout.
StreamBytes dlodRecord(std::int32_t iMinCount, std::int32_t iMaxCount)
{
    // Two floats follow each count whatever the count says, so a value other than 2 makes the
    // record disagree with its own data. The child links 2 and 3 are the addresses of the leaves
    // written at the end.
    StreamBytes bytes;
    bytes.TopLevel();
    nodeFields(bytes, "TsgDlodNode", 1, 1, {2, 3});
    bytes.I32(1);                    // active child
    bytes.F32(1).F32(2).F32(3);      // model centre
    bytes.I32(iMinCount).F32(0).F32(10);
    bytes.I32(iMaxCount).F32(10).F32(100);
    leafFields(bytes, 2, "near");
    leafFields(bytes, 3, "far");
    return bytes;
}

TEST(TsgDlodNode, RecordLayout)
{
    const StreamBytes bytes = dlodRecord(2, 2);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pNode = TsgObject::CastTo<TsgDlodNode>(stream.GetObjectAt(0));
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetActiveChild(), 1);
    EXPECT_EQ(pNode->GetModelCenter().z, 3.0f);
    EXPECT_EQ(pNode->GetMinDistances(), (std::vector<float>{0, 10}));
    EXPECT_EQ(pNode->GetMaxDistances(), (std::vector<float>{10, 100}));
    // The world squares and the stored time are not in the record: the load sizes the squares to
    // match the ranges, and the time is that of a node not yet updated.
    EXPECT_EQ(pNode->GetWorldMaxSquared().size(), 2u);
    EXPECT_EQ(pNode->GetStoredTime(), -FLT_MAX);

    // Saved again, byte for byte.
    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    EXPECT_EQ(aSaved, bytes.bytes());
    // The node's own size leaves out its children, so the marker and both leaves are taken off the
    // whole.
    EXPECT_EQ(pNode->GetStreamedSize(),
              static_cast<std::size_t>(dlodRecord(2, 2).size()) - TsgStream::TOP_LEVEL_MARKER_SIZE -
                  pNode->GetChild(0)->GetStreamedSize() - pNode->GetChild(1)->GetStreamedSize());
}

TEST(TsgDlodNode, StoredCountsBeyondTheDataFailTheLoad)
{
    // A negative count, one whose floats would take 2^31 bytes, more than a signed 32-bit size can
    // hold, and a modest one that asks for 400 bytes. The maximum count stays right, so the
    // failure comes from the minimum count, and no partly loaded object may remain.
    for (std::int32_t iCount : {-1, 1 << 29, 100}) {
        const StreamBytes bytes = dlodRecord(iCount, 2);
        TsgStream stream;
        EXPECT_FALSE(stream.LoadFromBuffer(0, bytes.size(), bytes.data())) << iCount;
        EXPECT_EQ(stream.GetObjectCount(), 0) << iCount;
    }
}

TEST(TsgDlodNode, SaveLoadSave)
{
    TsgSmartPointer<TsgDlodNode> spNode = twoLevels(0, 10, 10, 100);
    spNode->SetModelCenter({4, 5, 6});
    // Slot 3 lies past both the two children and the two initial ranges, so the arrays that go
    // through the stream are longer than the child list.
    spNode->SetRange(3, 7, 8);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spNode.Get());
    auto* pLoaded = TsgObject::CastTo<TsgDlodNode>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetMinDistances(), spNode->GetMinDistances());
    EXPECT_EQ(pLoaded->GetMaxDistances(), spNode->GetMaxDistances());
}

}  // namespace
