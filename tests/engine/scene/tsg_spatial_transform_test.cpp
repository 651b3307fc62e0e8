/*
 * Checks how local translation, rotation, scale and offset become world data. A world update
 * yields two forms: a full matrix, which honours scale per axis and the scale axes, and a triple
 * of translation, rotation and one scale factor, which the world bounds follow. The tests set
 * local values, run an update from the node or its root, and compare both forms with results
 * worked out by hand. Others pin down which controllers run in which pass, and how far up the tree
 * an update reaches.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/tsg_alpha_state.h"
#include "engine/scene/tsg_node.h"
#include "scene_test_objects.h"

namespace {

// The value is pi/2, so a rotation by it is a quarter turn: about z it takes +x to +y and +y to
// -x.
constexpr float HALF_TURN_RAD = 1.5707964f;

TsgQuaternionf aboutZ(float fRadians)
{
    TsgQuaternionf q;
    q.FromAxisAngle(fRadians, {0, 0, 1});
    return q;
}

void expectMatrix(const TsgMatrix4f& m, const TsgMatrix4f& expected, const char* sWhat)
{
    // Entries are compared in storage order, so a failure message gives the index into m, not a
    // row and column.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.m[i], expected.m[i], 1e-5f) << sWhat << " entry " << i;
    }
}

void expectVector(const TsgVector3f& v, float x, float y, float z, const char* sWhat)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << sWhat;
    EXPECT_NEAR(v.y, y, 1e-5f) << sWhat;
    EXPECT_NEAR(v.z, z, 1e-5f) << sWhat;
}

TEST(TsgSpatialTransform, UntouchedSpatialHasTheIdentity)
{
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    // A zero quaternion is no unit rotation, yet the update has to treat it as no turn; the exact
    // comparison of the world rotation below depends on that.
    EXPECT_EQ(spLeaf->GetLocalRotate().w, 0.0f) << "rotations default to the zero quaternion";
    spLeaf->UpdateWorldTransform(0.0f);
    expectMatrix(spLeaf->GetWorldMatrix(), TsgMatrix4f::Identity(), "world");
    expectMatrix(spLeaf->GetOffsetWorldMatrix(), TsgMatrix4f::Identity(), "offset world");
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(spLeaf->GetWorldRotate().m[i], TsgMatrix3f::Identity().m[i]);
    }
    EXPECT_EQ(spLeaf->GetWorldScale(), 1.0f);
    EXPECT_EQ(spLeaf->GetLastUpdateTime(), 0.0f);
}

TEST(TsgSpatialTransform, ScaleActsAlongTheScaleAxes)
{
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    spLeaf->SetLocalScale({2, 1, 1});
    // Turning the scale axes a quarter about z makes the factor 2, set for x, act along y: (0, 1,
    // 0) goes to (0, 2, 0) while (1, 0, 0) stays.
    spLeaf->SetLocalScaleRotate(aboutZ(HALF_TURN_RAD));
    spLeaf->UpdateWorldTransform(0.0f);
    const TsgMatrix4f& w = spLeaf->GetWorldMatrix();
    expectVector(w.TransformPoint({1, 0, 0}), 1, 0, 0, "x is kept");
    expectVector(w.TransformPoint({0, 1, 0}), 0, 2, 0, "y is doubled");
    EXPECT_EQ(spLeaf->GetWorldScale(), 2.0f) << "the triple ignores the scale rotation";
}

TEST(TsgSpatialTransform, WorldTripleTakesTheLargestScale)
{
    struct Case {
        TsgVector3f m_vScale;
        float m_fExpected;
    };
    // The largest component is taken by signed value, not by magnitude: {-2, -3, -1} gives -1, not
    // -3.
    const Case aCases[] = {{{3, 5, 5}, 5}, {{5, 3, 1}, 5}, {{1, 1, 4}, 4}, {{-2, -3, -1}, -1}};
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
        spLeaf->SetLocalScale(c.m_vScale);
        spLeaf->UpdateWorldTransform(0.0f);
        EXPECT_EQ(spLeaf->GetWorldScale(), c.m_fExpected);
    }
}

TEST(TsgSpatialTransform, RotatedParent)
{
    TsgSmartPointer<TsgNode> spParent = new TsgNode;
    // The child's own translation (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved
    // by the parent's (1, 0, 0), which gives (1, 2, 0). Its offset of 5 along z is doubled in the
    // same way to 10.
    spParent->SetLocalRotate(aboutZ(HALF_TURN_RAD));
    spParent->SetLocalTranslate({1, 0, 0});
    spParent->SetLocalScale({2, 2, 2});
    TsgSceneTestLeaf* pChild = makeLeaf("child");
    pChild->SetLocalTranslate({1, 0, 0});
    pChild->SetLocalRotate(aboutZ(HALF_TURN_RAD));
    pChild->SetOffsetTranslate({0, 0, 5});
    spParent->AttachChild(pChild);
    spParent->UpdateWorldTransform(1.5f);

    // Both forms agree where the transform is a similarity.
    expectVector(pChild->GetWorldTranslate(), 1, 2, 0, "triple translation");
    EXPECT_FLOAT_EQ(pChild->GetWorldScale(), 2.0f);
    expectVector(pChild->GetWorldRotate() * TsgVector3f(1, 0, 0), -1, 0, 0, "two quarter turns");
    const TsgMatrix4f& w = pChild->GetWorldMatrix();
    expectVector(w.TransformPoint({0, 0, 0}), 1, 2, 0, "matrix translation");
    // The point (1, 0, 0) is turned twice to (-1, 0, 0), doubled to (-2, 0, 0) and moved by (1, 2,
    // 0).
    expectVector(w.TransformPoint({1, 0, 0}), -1, 2, 0, "matrix rotation and scale");
    // The offset moves the object itself only.
    expectVector(pChild->GetOffsetWorldMatrix().TransformPoint({0, 0, 0}), 1, 2, 10, "offset");
    EXPECT_EQ(pChild->GetLastUpdateTime(), 1.5f);
}

TEST(TsgSpatialTransform, WorldBoundsUnderScale)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(2, 1);
    // The triple carries one factor, so this uneven scale counts as 3 in every direction: b at x =
    // -10 lands at -30 and its radius 0.5 becomes 1.5.
    spRoot->SetLocalScale({1, 3, 1});
    TsgSceneTestLeaf* pA = makeLeaf("a");
    pA->m_kModelBound = {{1, 0, 0}, 1};
    pA->SetLocalScale({3, 5, 5});
    pA->SetLocalTranslate({0, 1, 0});
    TsgSceneTestLeaf* pB = makeLeaf("b");
    pB->m_kModelBound = {{0, 0, 0}, 0.5f};
    pB->SetLocalTranslate({-10, 0, 0});
    spRoot->AttachChild(pA);
    spRoot->AttachChild(pB);
    spRoot->UpdateWorldTransform(0.0f);
    // The leaf and node bounds are read after this separate pass, which follows the transforms it
    // depends on.
    spRoot->RefreshWorldBound();

    // Parent scale 3, local 5: the bound grows by 15 and moves with the
    // scaled translation.
    EXPECT_FLOAT_EQ(pA->GetWorldScale(), 15.0f);
    // The model centre (1, 0, 0) grows by 15 to (15, 0, 0), and the local translation (0, 1, 0)
    // grows by the parent's 3 to (0, 3, 0).
    expectVector(pA->GetWorldBound().m_vCenter, 15, 3, 0, "a centre");
    EXPECT_FLOAT_EQ(pA->GetWorldBound().m_fRadius, 15.0f);
    expectVector(pB->GetWorldBound().m_vCenter, -30, 0, 0, "b centre");
    EXPECT_FLOAT_EQ(pB->GetWorldBound().m_fRadius, 1.5f);
    // The node holds both.
    const TsgSphere& bound = spRoot->GetWorldBound();
    for (const TsgSphere& s : {pA->GetWorldBound(), pB->GetWorldBound()}) {
        // A sphere lies inside another when the distance between the centres plus its own radius
        // does not exceed the outer radius. The factor leaves room for rounding.
        EXPECT_LE((s.m_vCenter - bound.m_vCenter).Length() + s.m_fRadius, bound.m_fRadius * 1.000001f);
    }
}

TEST(TsgSpatialTransform, WorldUpdateOrder)
{
    sceneLog().clear();
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    TsgSmartPointer<TsgAlphaState> spAlpha = new TsgAlphaState;
    auto* pStateController = new TsgSceneTestController(TsgController::PREPROCESS);
    pStateController->SetName("state controller");
    spAlpha->AttachController(pStateController);
    spLeaf->SetRenderState(spAlpha.Get());
    auto* pEffect = new TsgSceneTestEffect;
    pEffect->SetName("effect");
    ASSERT_TRUE(spLeaf->AttachEffect(pEffect));
    for (std::int32_t iMode : {TsgController::PREPROCESS, TsgController::TRANSFORM, TsgController::POSTPROCESS}) {
        // The callback writes the time it is given into the local translation, so the matrix shows
        // whether a controller ran before it was composed.
        auto* pController = new TsgSceneTestController(iMode, [](TsgObject* pObject, float fTime) {
            static_cast<TsgSpatial*>(pObject)->SetLocalTranslate({fTime, 0, 0});
        });
        pController->SetName(iMode == TsgController::PREPROCESS    ? "pre"
                             : iMode == TsgController::TRANSFORM ? "transform"
                                                                   : "post");
        spLeaf->AttachController(pController);
    }

    sceneLog().clear();
    spLeaf->UpdateWorldTransform(2.0f);
    // The render state's controller runs although its mode is PREPROCESS, while the spatial's own
    // controllers are picked by mode: "pre" and "post" are absent here.
    const std::vector<std::string> aExpected = {"leaf world", "state controller update 2.000000",
                                                "effect time 2.000000", "transform update 2.000000"};
    EXPECT_EQ(sceneLog(), aExpected);
    // The TRANSFORM controller's change is in this update's matrix.
    EXPECT_FLOAT_EQ(spLeaf->GetWorldMatrix()(0, 3), 2.0f);

    sceneLog().clear();
    // These two passes run the remaining controllers by mode, each with its own time. Neither logs
    // the state controller or the effect again.
    spLeaf->UpdatePreprocessControllers(3.0f);
    spLeaf->UpdatePostprocessControllers(4.0f);
    const std::vector<std::string> aPasses = {"leaf pre", "pre update 3.000000", "post update 4.000000"};
    EXPECT_EQ(sceneLog(), aPasses);
}

TEST(TsgSpatialTransform, ParameterFieldsReachTheTransform)
{
    // FindField hands out typed pointers into the object by number, so writing through them
    // changes the local transform without the setters.
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    *spLeaf->FindField<TsgVector3f>(1025) = {1, 2, 3};
    *spLeaf->FindField<TsgQuaternionf>(1026) = aboutZ(HALF_TURN_RAD);
    *spLeaf->FindField<TsgVector3f>(1027) = {4, 4, 4};
    ASSERT_NE(spLeaf->FindField<TsgQuaternionf>(1028), nullptr);
    *spLeaf->FindField<std::uint8_t>(1029) = 0;
    spLeaf->UpdateWorldTransform(0.0f);
    // (1, 0, 0) is scaled by 4 to (4, 0, 0), turned to (0, 4, 0) and moved by (1, 2, 3) to (1, 6,
    // 3).
    expectVector(spLeaf->GetWorldMatrix().TransformPoint({1, 0, 0}), 1, 6, 3, "moved, turned and scaled");
    EXPECT_FALSE(spLeaf->IsVisible());
}

TEST(TsgSpatialTransform, UpdateHelpersWalkTheAncestors)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    auto* pMiddle = new TsgNode;
    TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
    spRoot->AttachChild(pMiddle);
    pMiddle->AttachChild(pLeaf);
    spRoot->SetLocalTranslate({10, 0, 0});
    pMiddle->SetLocalTranslate({0, 10, 0});

    // Called on the leaf, this still updates the ancestors first. Without their new translations
    // the leaf could not reach (10, 10, 0).
    pLeaf->UpdateFromRoot(1.0f);
    expectVector(pLeaf->GetWorldTranslate(), 10, 10, 0, "from the root");
    expectVector(spRoot->GetWorldBound().m_vCenter, 10, 10, 0, "root bound refreshed on the way");

    pLeaf->SetLocalTranslate({0, 0, 10});
    // The second argument decides whether the bounds above the leaf are refreshed once its own
    // subtree is done.
    pLeaf->UpdateSubtree(2.0f, true);
    expectVector(pMiddle->GetWorldBound().m_vCenter, 10, 10, 10, "parent bound");
    expectVector(spRoot->GetWorldBound().m_vCenter, 10, 10, 10, "root bound");

    pLeaf->SetLocalTranslate({0, 0, 20});
    pLeaf->UpdateSubtree(3.0f, false);
    expectVector(spRoot->GetWorldBound().m_vCenter, 10, 10, 10, "ancestors left alone");
    // The leaf's bound is already up to date from the call before, so refreshing the bounds above
    // it is enough to bring the root to z = 20.
    TsgSpatial::UpdateAncestorBounds(pLeaf);
    expectVector(spRoot->GetWorldBound().m_vCenter, 10, 10, 20, "ancestors refreshed");
}

}  // namespace
