/*
 * Drives the BSP nodes, the triangle tree, the portal regions and their manager through
 * hand-placed cameras and checks what gets drawn and in which order. Test leaves write to the
 * shared scene log when drawn, and the helpers here clear that log, draw, and read the leaf names
 * back, so draw order becomes a list of strings. World planes come from a transform update, so
 * scenes are updated before they are drawn or queried. The last tests write stream records by
 * hand, load them, save them again and compare the bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_bsp_tree.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_convex_region_manager.h"
#include "engine/scene/tsg_portal.h"
#include "scene_record_bytes.h"
#include "scene_test_objects.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

// The names of the leaves drawn, in order.
std::vector<std::string> drawnLeaves()
{
    // The log also holds events such as "world" and "place"; matching the ending " draw" keeps the
    // draw events, and cutting those 5 characters leaves the name ("pos draw" gives "pos"). An
    // effect's "drawEffect" does not match.
    std::vector<std::string> aDrawn;
    for (const std::string& s : sceneLog()) {
        if (s.ends_with(" draw")) {
            aDrawn.push_back(s.substr(0, s.size() - 5));
        }
    }
    return aDrawn;
}

// A camera and a fake renderer that points at it. The renderer takes the plain pointer from Get(),
// so the camera is declared first: it exists before the constructor body runs and is destroyed
// after the renderer.
struct Viewer {
    Viewer()
    {
        m_renderer.m_pCamera = m_spCamera.Get();
        // A 90 degree square view with near distance 1 and far distance 100. The tests below count
        // on these numbers, for the corner angles and for the eye on the near plane.
        m_spCamera->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    }
    // The frame is set first and the camera updated after it, so a draw that follows works with
    // the new position and axes.
    void Place(const TsgVector3f& vEye, const TsgVector3f& vLeft, const TsgVector3f& vUp, const TsgVector3f& vDir)
    {
        m_spCamera->SetFrame(vEye, vLeft, vUp, vDir);
        m_spCamera->Update(0.0f);
    }
    // Clearing the log first makes the result cover this one draw, without the events of earlier
    // updates or draws.
    std::vector<std::string> Draw(TsgSpatial* pSpatial)
    {
        sceneLog().clear();
        pSpatial->Draw(&m_renderer);
        return drawnLeaves();
    }
    TsgSmartPointer<TsgCamera> m_spCamera = new TsgCamera;
    FakeRenderer m_renderer;
};

// Plane z = 0 with leaves on both sides and in the middle.
TsgSmartPointer<TsgBspNode> zSplit(bool bPositive = true, bool bNegative = true)
{
    TsgSmartPointer<TsgBspNode> spNode = new TsgBspNode;
    spNode->SetModelPlane({{0, 0, 1}, 0});
    if (bPositive) {
        spNode->AttachPositiveChild(makeLeaf("pos"));
    }
    // No expected list below names "mid", so a plane node that drew its middle slot would fail the
    // comparisons.
    spNode->SetChild(TsgBspNode::MIDDLE, makeLeaf("mid"));
    if (bNegative) {
        spNode->AttachNegativeChild(makeLeaf("neg"));
    }
    // Carries the model plane into the world; here the node has no parent and no transform of its
    // own, so the world plane is z = 0 as well.
    spNode->UpdateWorldTransform(0.0f);
    return spNode;
}

TEST(TsgBspNode, DrawsTheFarSideFirstAndSkipsItOnlyWhenNoCornerSeesIt)
{
    // Corner cosine squared of a 90 degree square frustum: 1/3, so the far
    // side is hidden only within about 35 degrees of looking straight away.
    struct Case {
        const char* m_sName;
        TsgVector3f m_vEye;
        TsgVector3f m_vDirection;
        std::vector<std::string> m_aDrawn;
    };
    // The far side is hidden once the squared cosine between view direction and normal passes 1 -
    // 1/3 = 2/3. The direction {s60, 0, c60} gives 0.25, so both sides draw. {1.5, 0, 3 * s60} has
    // length 3 and gives (2.598 / 3) squared = 0.75, so the far side is skipped; without dividing
    // by the length the value would be 6.75.
    const float c60 = 0.5f, s60 = 0.8660254f;
    const Case aCases[] = {
        {"above, looking down", {0, 0, 5}, {0, 0, -1}, {"neg", "pos"}},
        {"below, looking up", {0, 0, -5}, {0, 0, 1}, {"pos", "neg"}},
        {"above, looking straight away", {0, 0, 5}, {0, 0, 1}, {"pos"}},
        {"below, looking straight away", {0, 0, -5}, {0, 0, -1}, {"neg"}},
        {"above, looking along the plane", {0, 0, 5}, {1, 0, 0}, {"neg", "pos"}},
        {"above, 60 degrees off the normal: corners see below", {0, 0, 5}, {s60, 0, c60}, {"neg", "pos"}},
        {"above, unnormalised direction 30 degrees off", {0, 0, 5}, {1.5f, 0, 3 * s60}, {"pos"}},
        {"on the plane, along the normal", {0, 0, 0}, {1, 0, 0.1f}, {"neg", "pos"}},
        {"on the plane, against the normal", {0, 0, 0}, {1, 0, -0.1f}, {"pos", "neg"}},
    };
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgBspNode> spNode = zSplit();
        Viewer viewer;
        viewer.m_spCamera->SetLocation(c.m_vEye);
        // Left and up stay the same while the direction changes, so the expected lists differ by
        // eye and direction alone. With the eye on the plane, the sign of the direction's z part
        // decides the order.
        viewer.m_spCamera->SetAxes({0, 1, 0}, {0, 0, 1}, c.m_vDirection);
        EXPECT_EQ(viewer.Draw(spNode.Get()), c.m_aDrawn) << c.m_sName;
    }
}

TEST(TsgBspNode, OneSidedNodesDrawWhatTheyHave)
{
    // From z = 5 looking down both sides are in view, as the first case above shows, so a name
    // missing here means a missing child and not a skipped side.
    Viewer viewer;
    viewer.m_spCamera->SetLocation({0, 0, 5});
    viewer.m_spCamera->SetAxes({0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    // The smart pointer returned by zSplit is a temporary that lives until the end of the full
    // expression, which keeps the node alive through the draw.
    EXPECT_EQ(viewer.Draw(zSplit(true, false).Get()), std::vector<std::string>{"pos"});
    EXPECT_EQ(viewer.Draw(zSplit(false, true).Get()), std::vector<std::string>{"neg"});
}

TEST(TsgBspNode, WorldPlaneAndContainingLeaf)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    spRoot->SetLocalTranslate({0, 0, 10});
    spRoot->SetLocalScale({2, 2, 2});
    TsgSmartPointer<TsgBspNode> spNode = new TsgBspNode;
    spNode->SetModelPlane({{0, 0, 1}, 1});  // z = 1 in model space: world z = 12
    // This child has no children of its own, so the search for the containing leaf ends at it.
    auto* pPositive = new TsgBspNode;
    spNode->AttachPositiveChild(pPositive);
    spRoot->AttachChild(spNode.Get());
    // Updating the root is enough: the new transform passes down to the BSP node, which then
    // rebuilds its world plane.
    spRoot->UpdateWorldTransform(0.0f);
    // The model constant is scaled by 2 and moved by 10: 1 * 2 + 10 = 12.
    EXPECT_FLOAT_EQ(spNode->GetWorldPlane().m_fConstant, 12.0f);

    EXPECT_EQ(spNode->GetContainingLeaf({0, 0, 13}), pPositive);
    EXPECT_EQ(spNode->GetContainingLeaf({0, 0, 12}), pPositive) << "on the plane is positive";
    EXPECT_EQ(spNode->GetContainingLeaf({0, 0, 11}), nullptr) << "no negative child";
    // The negative slot is now filled, but by a spatial that is no BSP node, so the search still
    // answers null for z = 11.
    spNode->AttachNegativeChild(makeLeaf("not a BSP node"));
    EXPECT_EQ(spNode->GetContainingLeaf({0, 0, 11}), nullptr);
}

// Appends one triangle to the list passed in and hands the list back, so calls can be chained by
// moving the list through. The order matters: the first triangle in the list gives the tree its
// splitting plane.
TsgBspTree::TriangleList oneTriangle(const TsgVector3f& a, const TsgVector3f& b, const TsgVector3f& c,
                                     TsgBspTree::TriangleList aList = {})
{
    const TsgVector3f av[3] = {a, b, c};
    const TsgColorRGB ak[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The third normal differs from the other two on purpose of the split check: halfway between
    // {0, 0, 1} and {1, 0, 0} the plain average has length 0.707, so an interpolated normal must
    // be brought back to length 1.
    const TsgVector3f an[3] = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}};
    TsgBspTree::AddTriangle(aList, av, true, an, true, ak, false, nullptr);
    return aList;
}

// Half the z part of the cross product of two edges, positive when the corners run
// counter-clockwise seen from +z. For (1, 0), (2, 0), (1, 1) the edges are (1, 0) and (0, 1),
// which gives 0.5.
float signedArea(const TsgBspTriangle& t)
{
    // Against +z: the splitting plane below is x = 0, the input lies in z = 0.
    return (t.m_avPosition[1] - t.m_avPosition[0]).Cross(t.m_avPosition[2] - t.m_avPosition[0]).z * 0.5f;
}

TEST(TsgBspTree, BuildSplitsTrianglesByTheFirstOnesPlane)
{
    struct Case {
        const char* m_sName;
        TsgVector3f m_av[3];
        // Counts the splitting triangle itself, so it is at least 1; a second triangle lying in
        // the plane makes it 2.
        std::size_t m_uInPlane;
        std::size_t m_uPositive;
        std::size_t m_uNegative;
    };
    // The first triangle spans the plane x = 0 (normal +x).
    const Case aCases[] = {
        {"in the plane", {{0, 0, 1}, {0, 1, 1}, {0, 5, 7}}, 2, 0, 0},
        {"wholly positive", {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, 1, 1, 0},
        {"touching, otherwise negative", {{0, 0, 0}, {-1, 1, 0}, {-1, 0, 0}}, 1, 0, 1},
        {"one corner on the plane", {{0, 3, 0}, {-1, 0, 0}, {1, 0, 0}}, 1, 1, 1},
        {"lone positive corner", {{1, 0, 0}, {-1, 1, 0}, {-1, -1, 0}}, 1, 1, 2},
        {"lone negative corner", {{-1, 0, 0}, {1, -1, 0}, {1, 1, 0}}, 1, 2, 1},
    };
    for (const Case& c : aCases) {
        // Lies in x = 0, and its edges (0, 1, 0) and (0, 0, 1) have the cross product (1, 0, 0),
        // hence the normal checked below.
        TsgBspTree::TriangleList aList = oneTriangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
        aList = oneTriangle(c.m_av[0], c.m_av[1], c.m_av[2], std::move(aList));
        TsgSmartPointer<TsgBspTree> spTree = new TsgBspTree(aList);
        // The constructor takes the triangles out of the caller's list, so the list cannot be used
        // to build a second tree.
        EXPECT_TRUE(aList.empty());
        EXPECT_EQ(spTree->GetModelPlane().m_vNormal.x, 1.0f) << c.m_sName;
        ASSERT_NE(spTree->GetTriangles(), nullptr);
        EXPECT_EQ(spTree->GetTriangles()->size(), c.m_uInPlane) << c.m_sName;

        // Built afresh from the same corners, because the tree has already taken the first copy
        // and may have cut it.
        const float fArea = signedArea(*oneTriangle(c.m_av[0], c.m_av[1], c.m_av[2])[0]);
        float fPieces = 0.0f;
        for (std::int32_t iSide : {TsgBspNode::POSITIVE, TsgBspNode::NEGATIVE}) {
            auto* pChild = TsgObject::CastTo<TsgBspTree>(spTree->GetChild(iSide).Get());
            const std::size_t uExpected = iSide == TsgBspNode::POSITIVE ? c.m_uPositive : c.m_uNegative;
            if (uExpected == 0) {
                EXPECT_EQ(pChild, nullptr) << c.m_sName;
                continue;
            }
            ASSERT_NE(pChild, nullptr) << c.m_sName;
            // Each piece becomes a node of its own: count them down the side.
            std::size_t uCount = 0;
            // A stack of nodes still to visit, starting from the side's top node. The count adds
            // up triangles and not nodes, so it is the same whether pieces share a node or hang
            // below one another.
            std::vector<TsgBspTree*> aOpen{pChild};
            while (!aOpen.empty()) {
                TsgBspTree* p = aOpen.back();
                aOpen.pop_back();
                for (const auto& pTriangle : *p->GetTriangles()) {
                    ++uCount;
                    const float fPiece = signedArea(*pTriangle);
                    // The product is positive only when both areas have the same sign, so a
                    // flipped piece fails, and so does a flat one of area 0.
                    EXPECT_GT(fPiece * fArea, 0.0f) << c.m_sName << ": the winding is kept";
                    fPieces += fPiece;
                    for (const TsgVector3f& v : pTriangle->m_avPosition) {
                        // Mirrors x on the negative side so one test serves both; the small
                        // tolerance allows for rounding at the cut, where x should be 0.
                        const float d = v.x * (iSide == TsgBspNode::POSITIVE ? 1.0f : -1.0f);
                        EXPECT_GE(d, -1e-6f) << c.m_sName << ": on its own side";
                    }
                    for (const TsgVector3f& n : pTriangle->m_avNormal) {
                        EXPECT_NEAR(n.Length(), 1.0f, 1e-5f) << c.m_sName;
                    }
                }
                for (std::int32_t s : {TsgBspNode::POSITIVE, TsgBspNode::NEGATIVE}) {
                    if (auto* q = TsgObject::CastTo<TsgBspTree>(p->GetChild(s).Get())) {
                        aOpen.push_back(q);
                    }
                }
            }
            EXPECT_EQ(uCount, uExpected) << c.m_sName;
        }
        if (c.m_uPositive + c.m_uNegative > 0) {
            // Areas with a common sign that add up to the whole rule out both gaps and overlaps
            // that the piece count would miss.
            EXPECT_NEAR(fPieces, fArea, 1e-5f) << c.m_sName << ": the pieces cover the triangle";
        }
    }
}

TEST(TsgBspTree, SplitInterpolatesTheAttributes)
{
    // Edge from (-1, 0) red to (1, 0) green crosses at its middle.
    TsgBspTree::TriangleList aList = oneTriangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // The corner (0, 3) lies on the plane, so the cut gives one triangle on each side, and both
    // have the new corner at the origin.
    aList = oneTriangle({-1, 0, 0}, {1, 0, 0}, {0, 3, 0}, std::move(aList));
    TsgSmartPointer<TsgBspTree> spTree = new TsgBspTree(aList);
    bool bFound = false;
    for (std::int32_t iSide : {TsgBspNode::POSITIVE, TsgBspNode::NEGATIVE}) {
        auto* pChild = TsgObject::CastTo<TsgBspTree>(spTree->GetChild(iSide).Get());
        ASSERT_NE(pChild, nullptr);
        for (const auto& pTriangle : *pChild->GetTriangles()) {
            for (int i = 0; i < 3; ++i) {
                // Exact comparison works because the crossing is at -1 + 0.5 * 2 = 0 without
                // rounding. The y test keeps out the corner (0, 3), which also has x = 0. Halfway
                // from red to green the colour is (0.5, 0.5, 0).
                if (pTriangle->m_avPosition[i].x == 0.0f && pTriangle->m_avPosition[i].y == 0.0f) {
                    bFound = true;
                    EXPECT_FLOAT_EQ(pTriangle->m_akColor[i].r, 0.5f);
                    EXPECT_FLOAT_EQ(pTriangle->m_akColor[i].g, 0.5f);
                    EXPECT_TRUE(pTriangle->m_bHasNormals && pTriangle->m_bHasColors);
                    EXPECT_FALSE(pTriangle->m_bHasTexCoords);
                }
            }
        }
    }
    // Without this the test would pass when no piece had a corner at the crossing, as the checks
    // in the loop would not run.
    EXPECT_TRUE(bFound);
}

// Three rooms along x: A (x > 0), B (-10 < x < 0), C (x < -10); a square
// door at x = 0 with a portal each way, and a door of iInnerVertices
// corners from B into C at x = -10. The camera stands in A looking -x.
struct Rooms {
    // Builds the portals, then the regions that hold them, then the links from portal to region,
    // then the tree the manager searches. bReversed turns the winding of both doors around, bOpen
    // affects the door from A to B alone.
    explicit Rooms(bool bReversed = false, bool bOpen = true, int iInnerVertices = 4)
    {
        std::vector<TsgVector3f> aDoor = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
        if (bReversed) {
            aDoor = {aDoor[3], aDoor[2], aDoor[1], aDoor[0]};
        }
        std::vector<TsgVector3f> aInner;
        for (int i = 0; i < iInnerVertices; ++i) {
            // Steps round a circle of radius 0.5, backwards when reversed. From the eye at x = 5
            // the outer door, 1 to each side at distance 5, shows 3 to each side at x = -10
            // (distance 15), so the inner door is in full view through it.
            const float f = 6.2831853f * static_cast<float>(bReversed ? -i : i) / static_cast<float>(iInnerVertices);
            aInner.push_back({-10, 0.5f * std::cos(f), 0.5f * std::sin(f)});
        }
        m_spAtoB = new TsgPortal(aDoor, nullptr, bOpen);
        m_spBtoA = new TsgPortal(aDoor, nullptr, true);
        m_spBtoC = new TsgPortal(aInner, nullptr, true);
        m_pA = new TsgConvexRegion({m_spAtoB}, stuff("A stuff"));
        m_pB = new TsgConvexRegion({m_spBtoA, m_spBtoC}, stuff("B stuff"));
        m_pC = new TsgConvexRegion({}, stuff("C stuff"));
        // Portals start with no region since the regions are built from them; the links can be set
        // only now that both exist.
        m_spAtoB->SetAdjacentRegion(m_pB);
        m_spBtoA->SetAdjacentRegion(m_pA);
        m_spBtoC->SetAdjacentRegion(m_pC);

        m_spManager = new TsgConvexRegionManager;
        m_spManager->SetModelPlane({{1, 0, 0}, 0});
        m_spManager->AttachPositiveChild(m_pA);
        auto* pSplit = new TsgBspNode;
        // Splits the space below x = 0 once more: at x = -5 the point is above -10 and falls to B,
        // and at x = -15 it falls to C.
        pSplit->SetModelPlane({{1, 0, 0}, -10});
        pSplit->AttachPositiveChild(m_pB);
        pSplit->AttachNegativeChild(m_pC);
        m_spManager->AttachNegativeChild(pSplit);
        m_spManager->AttachOutsideScene(stuff("outside"));
        // Must follow the attaching, so that the planes and portals of the whole tree reach their
        // world places before the first draw.
        m_spManager->UpdateWorldTransform(0.0f);
        m_viewer.Place({5, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0});
    }
    TsgSceneTestLeaf* stuff(const char* sName)
    {
        TsgSceneTestLeaf* pLeaf = makeLeaf(sName);
        // Notes how many camera planes are in force at the moment the leaf is drawn. The action
        // holds this object's address, so a Rooms must stay where it was built as long as its
        // leaves can draw.
        pLeaf->m_onDraw = [this, pLeaf](TsgRenderer*) {
            m_aPlanes.push_back(nameOf(pLeaf) + " " + std::to_string(m_viewer.m_spCamera->GetPlaneCount()));
        };
        return pLeaf;
    }
    std::vector<std::string> Draw()
    {
        m_aPlanes.clear();
        return m_viewer.Draw(m_spManager.Get());
    }
    Viewer m_viewer;
    std::vector<std::string> m_aPlanes;
    TsgSmartPointer<TsgConvexRegionManager> m_spManager;
    // Plain pointers: the regions are kept alive by the manager's tree, so they are valid as long
    // as m_spManager holds it.
    TsgConvexRegion* m_pA;
    TsgConvexRegion* m_pB;
    TsgConvexRegion* m_pC;
    TsgSmartPointer<TsgPortal> m_spAtoB;
    TsgSmartPointer<TsgPortal> m_spBtoA;
    TsgSmartPointer<TsgPortal> m_spBtoC;
};

TEST(TsgConvexRegion, PortalWalkPushesAndPopsItsPlanes)
{
    for (bool bReversed : {false, true}) {
        Rooms rooms(bReversed);
        const std::vector<std::string> aExpected = {"C stuff", "B stuff", "A stuff"};
        EXPECT_EQ(rooms.Draw(), aExpected) << "reversed " << bReversed;
        // The view starts with 6 planes and each four-cornered door adds 4: 14 in C, 10 in B, 6 in
        // A. A room's contents draw after the walk through its doors has returned, so the planes
        // of the farther doors are gone by then. B's door back to A does not draw A twice.
        const std::vector<std::string> aPlanes = {"C stuff 14", "B stuff 10", "A stuff 6"};
        EXPECT_EQ(rooms.m_aPlanes, aPlanes) << "reversed " << bReversed;
        EXPECT_EQ(rooms.m_viewer.m_spCamera->GetPlaneCount(), 6);
        EXPECT_EQ(rooms.Draw(), aExpected) << "a second draw walks the same rooms";
    }
}

TEST(TsgConvexRegion, PortalPlanesKeepThePortalInside)
{
    for (bool bReversed : {false, true}) {
        Rooms rooms(bReversed);
        std::vector<std::int32_t> aSigns;
        rooms.m_pC->GetContents()->SetVisible(true);
        auto* pLeaf = TsgObject::CastTo<TsgSceneTestLeaf>(rooms.m_pB->GetContents().Get());
        // Replaces the action that notes the plane count. While B draws, planes 6 to 9 are those
        // of the outer door.
        pLeaf->m_onDraw = [&](TsgRenderer*) {
            const TsgCamera& camera = *rooms.m_viewer.m_spCamera;
            for (std::int32_t i = 6; i < camera.GetPlaneCount(); ++i) {
                // The origin is the middle of the outer door, so it must lie on the positive side
                // of each plane through the door's edges, whichever way the corners run.
                aSigns.push_back(camera.GetPlane(i).DistanceTo({0, 0, 0}) > 0.0f ? 1 : -1);
            }
        };
        rooms.Draw();
        EXPECT_EQ(aSigns, (std::vector<std::int32_t>{1, 1, 1, 1})) << "reversed " << bReversed;
    }
}

TEST(TsgConvexRegion, PushesPastThirtyTwoAreDroppedAndNotPopped)
{
    // Popping as many planes as the door has corners would be wrong here: 32 - 30 leaves 2, where
    // B must see 10. The walk has to pop the number that was really added.
    Rooms rooms(false, true, 30);
    EXPECT_EQ(rooms.Draw(), (std::vector<std::string>{"C stuff", "B stuff", "A stuff"}));
    // 6 + 4 + 22 of the 30; after the inner walk the outer door's 4 stay.
    const std::vector<std::string> aPlanes = {"C stuff 32", "B stuff 10", "A stuff 6"};
    EXPECT_EQ(rooms.m_aPlanes, aPlanes);
    EXPECT_EQ(rooms.m_viewer.m_spCamera->GetPlaneCount(), 6);
}

TEST(TsgConvexRegion, ClosedCulledOrDanglingPortalsShowNothingBehind)
{
    {
        Rooms rooms(false, false);
        EXPECT_EQ(rooms.Draw(), std::vector<std::string>{"A stuff"}) << "closed";
    }
    {
        Rooms rooms;
        // The eye stays in A but looks along +x, so the door at x = 0 lies behind it and cannot be
        // seen.
        rooms.m_viewer.Place({5, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
        EXPECT_EQ(rooms.Draw(), std::vector<std::string>{"A stuff"}) << "behind the camera";
    }
    {
        Rooms rooms;
        rooms.m_spAtoB->SetAdjacentRegion(nullptr);
        EXPECT_EQ(rooms.Draw(), std::vector<std::string>{"A stuff"}) << "leads nowhere";
        // A portal without a region must not leave planes behind on the camera.
        EXPECT_EQ(rooms.m_viewer.m_spCamera->GetPlaneCount(), 6);
    }
}

TEST(TsgConvexRegionManager, EyeChoosesTheRegionOrTheOutside)
{
    Rooms rooms;
    // The eye is in B looking towards A: the door at x = 0 is in front and A draws through it,
    // while the door to C at x = -10 is behind the camera.
    rooms.m_viewer.Place({-5, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_EQ(rooms.m_spManager->GetContainingRegion({-5, 0, 0}), rooms.m_pB);
    EXPECT_EQ(rooms.Draw(), (std::vector<std::string>{"A stuff", "B stuff"}));

    // A manager without regions draws the outside scene.
    TsgSmartPointer<TsgConvexRegionManager> spEmpty = new TsgConvexRegionManager(true);
    spEmpty->AttachOutsideScene(makeLeaf("outside"));
    EXPECT_EQ(rooms.m_viewer.Draw(spEmpty.Get()), std::vector<std::string>{"outside"});
    // Eye on the near plane: the camera at x = 0.5 looking -x sees from x = -0.5.
    TsgSmartPointer<TsgConvexRegionManager> spNear = new TsgConvexRegionManager(true);
    spNear->SetModelPlane({{1, 0, 0}, 0});
    spNear->AttachPositiveChild(new TsgConvexRegion({}, makeLeaf("plus")));
    spNear->AttachNegativeChild(new TsgConvexRegion({}, makeLeaf("minus")));
    spNear->UpdateWorldTransform(0.0f);
    // The near distance is 1, so the search point is 0.5 - 1 = -0.5, on the negative side; the
    // camera's own place at 0.5 would have picked "plus".
    rooms.m_viewer.Place({0.5f, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0});
    EXPECT_EQ(rooms.m_viewer.Draw(spNear.Get()), std::vector<std::string>{"minus"});
}

TEST(TsgConvexRegion, PortalsOutliveTheRegionWhileHeld)
{
    TsgSmartPointer<TsgPortal> spPortal = new TsgPortal({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr, true);
    {
        TsgSmartPointer<TsgConvexRegion> spRegion = new TsgConvexRegion({spPortal}, nullptr);
        // Null while the portal has no name; once it is named, the same search on the region
        // reaches it, so the lookup covers portals too.
        EXPECT_EQ(spRegion->FindByName("door"), nullptr);
        spPortal->SetName("door");
        EXPECT_EQ(spRegion->FindByName("door"), spPortal.Get());
    }
    // The region is gone at the end of the block and has let go of its share; the pointer held by
    // the test keeps the portal alive.
    EXPECT_EQ(spPortal->GetVertexCount(), 3) << "still alive";
}

TEST(TsgConvexRegion, ALongChainOfRoomsDrawsWhole)
{
    // Each room's one door leads into the next, as a crafted stream can
    // chain them; the walk from the first must not run the stack out.
    constexpr int ROOMS = 100000;
    const std::vector<TsgVector3f> aDoor = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
    std::vector<TsgSmartPointer<TsgConvexRegion>> aRooms;
    std::vector<TsgSmartPointer<TsgPortal>> aDoors;
    for (int i = 0; i < ROOMS; ++i) {
        const bool bLast = i + 1 == ROOMS;
        // The last room gets a null portal in its list, which the update and the walk have to step
        // over.
        aDoors.push_back(bLast ? nullptr : new TsgPortal(aDoor, nullptr, true));
        aRooms.push_back(new TsgConvexRegion({aDoors.back()}, makeLeaf(i == 0 ? "first" : bLast ? "last" : "room")));
    }
    for (int i = 0; i + 1 < ROOMS; ++i) {
        aDoors[static_cast<std::size_t>(i)]->SetAdjacentRegion(aRooms[static_cast<std::size_t>(i) + 1].Get());
    }
    for (auto& spRoom : aRooms) {
        // The rooms have no common parent, so an update of one does not reach the others.
        spRoom->UpdateWorldTransform(0.0f);
    }
    Viewer viewer;
    viewer.Place({5, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0});
    const std::vector<std::string> aDrawn = viewer.Draw(aRooms.front().Get());
    ASSERT_FALSE(aDrawn.empty());
    EXPECT_EQ(aDrawn.back(), "first") << "the nearest room draws last";
    EXPECT_EQ(aDrawn.front(), "last") << "the farthest room draws first";
    EXPECT_EQ(aDrawn.size(), static_cast<std::size_t>(ROOMS)) << "each room once";
    // With room for 32 planes, six doors bring the count to 30, the seventh can add just 2 and
    // later ones none. Ending at 6 shows that each step back popped only what it had added.
    EXPECT_EQ(viewer.m_spCamera->GetPlaneCount(), 6);
    EXPECT_EQ(viewer.Draw(aRooms.front().Get()), aDrawn) << "a second draw walks the same rooms";
}

// Records written field by field from their layouts.
TEST(TsgBspRecords, RecordLayouts)
{
    StreamBytes bytes;
    bytes.TopLevel();
    // Objects refer to each other by the address given in their record, with 0 for no link. The
    // three child links are the positive, middle and negative slots, so 2 here is the positive
    // child.
    nodeFields(bytes, "TsgConvexRegionManager", 1, 0, {2, 0, 0});
    bytes.F32(1).F32(0).F32(0).F32(0);  // plane x = 0
    bytes.U8(1);                        // eye on the near plane
    // Link 3 sits in the middle slot, which is where a region keeps its contents.
    nodeFields(bytes, "TsgConvexRegion", 2, 0, {0, 3, 0});
    bytes.F32(0).F32(1).F32(0).F32(2.5f);
    bytes.I32(1).U32(4);                // one portal
    nodeFields(bytes, "TsgBspTree", 3, 0, {0, 0, 0});
    bytes.F32(0).F32(0).F32(1).F32(-3);
    bytes.Object("TsgPortal", 4, "door");
    bytes.I32(3).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(0);
    bytes.U8(1).U32(2);                 // open, leads into region 2

    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pManager = TsgObject::CastTo<TsgConvexRegionManager>(stream.GetObjectAt(0));
    ASSERT_NE(pManager, nullptr);
    EXPECT_TRUE(pManager->IsEyeOnNearPlane());
    EXPECT_EQ(pManager->GetModelPlane().m_vNormal.x, 1.0f);
    auto* pRegion = TsgObject::CastTo<TsgConvexRegion>(pManager->GetPositiveChild().Get());
    ASSERT_NE(pRegion, nullptr);
    EXPECT_EQ(pRegion->GetModelPlane().m_fConstant, 2.5f);
    ASSERT_EQ(pRegion->GetPortalCount(), 1);
    TsgPortal* pPortal = pRegion->GetPortal(0);
    ASSERT_NE(pPortal, nullptr);
    EXPECT_EQ(pPortal->GetVertexCount(), 3);
    EXPECT_EQ(pPortal->GetModelVertices()[2].y, 1.0f);
    EXPECT_TRUE(pPortal->IsOpen());
    // The portal leads back to the very region that lists it, so the load has to resolve links in
    // both directions between two objects.
    EXPECT_EQ(pPortal->GetAdjacentRegion(), pRegion);
    auto* pTree = TsgObject::CastTo<TsgBspTree>(pRegion->GetContents().Get());
    ASSERT_NE(pTree, nullptr);
    EXPECT_EQ(pTree->GetModelPlane().m_fConstant, -3.0f);

    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    // Saving must give back the hand-written bytes exactly, in the same object order and with the
    // same addresses.
    EXPECT_EQ(aSaved, bytes.bytes());
    // The streamed size leaves out the top-level marker, so its length is added before comparing
    // with the buffer.
    EXPECT_EQ(stream.GetStreamedSize() + TsgStream::TOP_LEVEL_MARKER_SIZE, bytes.bytes().size());
}

TEST(TsgBspRecords, BadCountsFailAndLooseOpenBytesReadAsOne)
{
    struct Case {
        const char* m_sName;
        std::int32_t m_iVertices;
        std::uint8_t m_uOpen;
        bool m_bLoads;
    };
    // The data holds a single vertex of 12 bytes. The count 1 << 27 would need about 1.6 GB, so
    // the load has to fail on it instead of reading past the data.
    const Case aCases[] = {{"as stored", 1, 7, true},
                           {"negative vertex count", -1, 1, false},
                           {"vertices beyond the data", 1 << 27, 1, false}};
    for (const Case& c : aCases) {
        StreamBytes bytes;
        bytes.TopLevel().Object("TsgPortal", 1, "p");
        bytes.I32(c.m_iVertices).F32(1).F32(2).F32(3).U8(c.m_uOpen).U32(0);
        TsgStream stream;
        EXPECT_EQ(stream.LoadFromBuffer(0, bytes.size(), bytes.data()), c.m_bLoads) << c.m_sName;
        if (c.m_bLoads) {
            auto* pPortal = TsgObject::CastTo<TsgPortal>(stream.GetObjectAt(0));
            ASSERT_NE(pPortal, nullptr);
            EXPECT_TRUE(pPortal->IsOpen());
            std::vector<std::uint8_t> aSaved;
            ASSERT_TRUE(stream.SaveToBuffer(aSaved));
            // The record ends with the open byte and a four-byte region link, so the open byte is
            // fifth from the end. It was read as 7 and is written as 1.
            EXPECT_EQ(aSaved[aSaved.size() - 5], 1u);
        }
    }
    StreamBytes region;
    region.TopLevel();
    nodeFields(region, "TsgConvexRegion", 1, 0, {});
    // After the plane comes a portal count of 1 << 28 with no links behind it, which must make the
    // load fail.
    region.F32(0).F32(0).F32(0).F32(0).I32(1 << 28);
    TsgStream stream;
    EXPECT_FALSE(stream.LoadFromBuffer(0, region.size(), region.data()));
}

TEST(TsgBspRecords, SaveLoadSave)
{
    Rooms rooms;
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(rooms.m_spManager.Get());
    auto* pManager = TsgObject::CastTo<TsgConvexRegionManager>(spLoaded.Get());
    ASSERT_NE(pManager, nullptr);
    // The loaded copy needs its own update before it is drawn. Its leaves carry no draw action, as
    // that is not part of the record, so the check rests on the log alone.
    pManager->UpdateWorldTransform(0.0f);
    sceneLog().clear();
    pManager->Draw(&rooms.m_viewer.m_renderer);
    EXPECT_EQ(drawnLeaves(), (std::vector<std::string>{"C stuff", "B stuff", "A stuff"}));

    TsgBspTree::TriangleList aList = oneTriangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // The second triangle is cut by the first one's plane, so this tree goes through the round
    // trip with children on both sides.
    aList = oneTriangle({-1, 0, 0}, {1, 0, 0}, {0, 3, 0}, std::move(aList));
    roundTrip(new TsgBspTree(aList));
}

TEST(TsgBspRecords, DebugTrees)
{
    Rooms rooms;
    // One object of each kind: the manager, a region, a portal and the plain BSP node that splits
    // B from C. For each, the first line of the debug tree names the class and the first child is
    // left lazy.
    for (TsgObject* pObject : std::vector<TsgObject*>{rooms.m_spManager.Get(), rooms.m_pB, rooms.m_spBtoC.Get(),
                                                      rooms.m_spManager->GetNegativeChild().Get()}) {
        TsgStringTreePtr pTree = pObject->BuildStringTree(true);
        ASSERT_NE(pTree, nullptr);
        EXPECT_NE(std::string(pTree->GetString(0)).find(pObject->getTypeRecord()->GetName()), std::string::npos);
        ASSERT_GE(pTree->GetChildCount(), 1);
        EXPECT_TRUE(pTree->GetChild(0)->IsLazy());
    }
}

}  // namespace
