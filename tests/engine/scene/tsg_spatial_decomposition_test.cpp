/*
 * Checks how a spatial's world matrix is split into a translation, a rotation, a scale and the
 * axes of that scale. UpdateWorldTransform has to fill the matrix before DecomposeWorldMatrix
 * splits it and marks the derived values valid. A later world update, or a billboard turning to
 * its camera, clears that mark, so the split must be run again before the derived getters are
 * read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_node.h"
#include "scene_test_objects.h"

namespace {

TsgQuaternionf turn(float fRadians, const TsgVector3f& vAxis)
{
    TsgQuaternionf q;
    q.FromAxisAngle(fRadians, vAxis);
    return q;
}

TEST(TsgSpatialDecomposition, DerivedPartsDescribeTheWorldMatrix)
{
    TsgSmartPointer<TsgNode> spParent = new TsgNode;
    spParent->SetLocalRotate(turn(1.5707964f, {0, 0, 1}));
    spParent->SetLocalTranslate({1, 0, 0});
    TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
    pLeaf->SetLocalTranslate({0, 2, 0});
    pLeaf->SetLocalRotate(turn(0.3f, {0.6f, 0.8f, 0}));
    pLeaf->SetLocalScale({2, 3, 4});
    pLeaf->SetLocalScaleRotate(turn(0.5f, {1, 0, 0}));
    spParent->AttachChild(pLeaf);
    spParent->UpdateWorldTransform(0.0f);
    EXPECT_FALSE(pLeaf->IsDerivedValid());

    pLeaf->DecomposeWorldMatrix();
    ASSERT_TRUE(pLeaf->IsDerivedValid());
    const TsgMatrix4f& w = pLeaf->GetWorldMatrix();
    EXPECT_FLOAT_EQ(pLeaf->GetDerivedTranslate().x, w(0, 3));
    EXPECT_FLOAT_EQ(pLeaf->GetDerivedTranslate().y, w(1, 3));
    EXPECT_FLOAT_EQ(pLeaf->GetDerivedTranslate().z, w(2, 3));
    std::array<float, 3> afScale = {pLeaf->GetDerivedScale().x, pLeaf->GetDerivedScale().y,
                                    pLeaf->GetDerivedScale().z};
    // The split may hand back the factors in another axis order, so they are compared sorted. The
    // parent only turns and moves, which leaves 2, 3 and 4 unchanged.
    std::sort(afScale.begin(), afScale.end());
    EXPECT_NEAR(afScale[0], 2.0f, 1e-5f);
    EXPECT_NEAR(afScale[1], 3.0f, 1e-5f);
    EXPECT_NEAR(afScale[2], 4.0f, 1e-5f);

    // The derived rotation is kept transposed (its quaternion's scalar part
    // was negated); turned back it rebuilds the world matrix together with
    // the scale along the derived scale axes.
    const TsgMatrix3f& r = pLeaf->GetDerivedRotate();
    TsgMatrix4f m = TsgMatrix4f::Identity();
    m(0, 3) = pLeaf->GetDerivedTranslate().x;
    m(1, 3) = pLeaf->GetDerivedTranslate().y;
    m(2, 3) = pLeaf->GetDerivedTranslate().z;
    TsgMatrix4f mRotate;
    // Listing r down its columns swaps rows and columns, which undoes the transposition.
    mRotate.FromMatrix3({r(0, 0), r(1, 0), r(2, 0), r(0, 1), r(1, 1), r(2, 1), r(0, 2), r(1, 2), r(2, 2)});
    m = m * mRotate;
    m.ScaleAlongAxes(pLeaf->GetDerivedScaleRotate(), pLeaf->GetDerivedScale());
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.m[i], w.m[i], 2e-5f) << "entry " << i;
    }

    spParent->UpdateWorldTransform(1.0f);
    EXPECT_FALSE(pLeaf->IsDerivedValid()) << "a world update leaves the derived values behind";
}

TEST(TsgSpatialDecomposition, PureRotationGivesItsTranspose)
{
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    spLeaf->SetLocalRotate(turn(1.5707964f, {0, 0, 1}));
    spLeaf->UpdateWorldTransform(0.0f);
    spLeaf->DecomposeWorldMatrix();
    // A quarter turn about z takes +x to +y; its transpose is the inverse and takes +x to -y,
    // hence the -1 below.
    const TsgVector3f v = spLeaf->GetDerivedRotate() * TsgVector3f(1, 0, 0);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, -1.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    EXPECT_NEAR(spLeaf->GetDerivedScale().x, 1.0f, 1e-6f);
    // A quaternion and its negation describe the same rotation, so w may be 1 or -1 for no turn.
    EXPECT_NEAR(std::fabs(spLeaf->GetDerivedScaleRotate().w), 1.0f, 1e-6f) << "no scale axes to turn";
}

TEST(TsgSpatialDecomposition, BillboardTurnLeavesTheDerivedValuesBehind)
{
    TsgSmartPointer<TsgBillboardNode> spBillboard = new TsgBillboardNode;
    spBillboard->SetLocalTranslate({0, 0, -5});
    spBillboard->UpdateWorldTransform(0.0f);
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spBillboard->FaceCamera(spCamera.Get());
    spBillboard->DecomposeWorldMatrix();
    ASSERT_TRUE(spBillboard->IsDerivedValid());
    // Seen from the billboard at (0, 0, -5) the camera now lies along +x, so facing it needs a new
    // turn and rewrites the world matrix.
    spCamera->SetLocation({5, 0, -5});
    spBillboard->FaceCamera(spCamera.Get());
    EXPECT_FALSE(spBillboard->IsDerivedValid()) << "the draw changed the world matrix";
    spBillboard->DecomposeWorldMatrix();
    // The billboard turns about its own origin, so its translation survives the turn.
    EXPECT_NEAR(spBillboard->GetDerivedTranslate().z, -5.0f, 1e-6f);
}

}  // namespace
