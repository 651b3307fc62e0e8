#include "engine/animation/geometry/tsg_ik_controller.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/tsg_math.h"
#include "engine/scene/tsg_node.h"
#include "platform/debug_output.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/scene/ends_in_child.h"
#include "tests/engine/scene/raw_links.h"

namespace {

TsgNode* child(TsgNode* pParent, const TsgVector3f& vAt, const char* sName)
{
    auto* pNode = new TsgNode;
    pNode->SetName(sName);
    pNode->SetLocalTranslate(vAt);
    if (pParent != nullptr) {
        pParent->AttachChild(pNode);
    }
    return pNode;
}

TsgQuaternionf aboutZ(float fRadians)
{
    TsgQuaternionf q;
    q.FromAxisAngle(fRadians, {0, 0, 1});
    return q;
}

float distance(const TsgVector3f& a, const TsgVector3f& b)
{
    const TsgVector3f d = a - b;
    return std::sqrt(d.Dot(d));
}

// Root P at the origin; joint A at the origin, turned 90 degrees about z;
// joint B 1.5 along A's x, its rotation never set (the zero quaternion);
// effector E 1.5 along B's x, not a joint; target T at (2, 0, 0). Both
// joints rotate about z with damping 0.5.
struct Arm {
    Arm()
    {
        spRoot = child(nullptr, {0, 0, 0}, "P");
        pA = child(spRoot.Get(), {0, 0, 0}, "A");
        pA->SetLocalRotate(aboutZ(TsgMath::HALF_PI));
        pB = child(pA, {1.5f, 0, 0}, "B");
        pE = child(pB, {1.5f, 0, 0}, "E");
        pT = child(spRoot.Get(), {2, 0, 0}, "T");
        for (TsgNode* p : {pA, pB}) {
            auto* pJoint = new TsgIKJoint(p);
            pJoint->m_abAllowRotation[2] = true;
            pJoint->m_afDampRotation[2] = 0.5f;
            aspJoints.push_back(pJoint);
        }
        aspGoals.push_back(new TsgIKGoal(pT, pE, 1.0f));
        spRoot->UpdateWorldTransform(0.0f);
    }
    TsgIKController* Controller(std::int32_t iIterations, std::int32_t iOrder)
    {
        auto* p = new TsgIKController(aspJoints, aspGoals, iIterations, iOrder);
        spRoot->AttachController(p);
        return p;
    }

    TsgSmartPointer<TsgNode> spRoot;
    TsgNode* pA;
    TsgNode* pB;
    TsgNode* pE;
    TsgNode* pT;
    TsgIKController::JointList aspJoints;
    TsgIKController::GoalList aspGoals;
};

TEST(TsgIKController, TwoJointChainReachesTheTarget)
{
    for (std::int32_t iOrder : {TsgIKController::END_TO_ROOT, TsgIKController::ROOT_TO_END}) {
        Arm arm;
        EXPECT_NEAR(distance(arm.pE->GetWorldTranslate(), {0, 3, 0}), 0.0f, 1e-5f);
        arm.Controller(32, iOrder);
        // The controller runs inside the root's world update; the children's
        // world matrices then follow the locals it wrote.
        arm.spRoot->UpdateWorldTransform(0.0f);
        EXPECT_LT(distance(arm.pE->GetWorldTranslate(), arm.pT->GetWorldTranslate()), 1e-3f) << iOrder;
        const TsgMatrix4f& m = arm.pE->GetWorldMatrix();
        EXPECT_LT(distance({m(0, 3), m(1, 3), m(2, 3)}, {2, 0, 0}), 1e-3f) << "the drawn transform follows";
        for (TsgNode* p : {arm.pA, arm.pB}) {
            const TsgQuaternionf& q = p->GetLocalRotate();
            EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f) << p->GetName();
        }
    }
}

TsgQuaternionf about(int k, float fRadians)
{
    TsgQuaternionf q;
    q.FromAxisAngle(fRadians, {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f});
    return q;
}

TEST(TsgIKController, ALimitedJointStaysWithinItsLimitsFrameAfterFrame)
{
    // Joint A at the origin under P, turned by its start; effector E at the
    // local point under A; target T where the effector would be after the
    // wanted turn about P's axis. A may rotate about that axis alone,
    // within [min, max] of how far it is turned about it.
    struct Case {
        const char* sWhat;
        int iAxis;
        TsgQuaternionf qStart;
        float fStartAngle;  // of the start about the axis
        TsgVector3f vLocal;
        float fWanted;
        float fMin, fMax;
        float fReached;  // the nearest limit, from the start
    };
    const Case CASES[] = {
        {"z from a quarter turn about z", 2, about(2, TsgMath::HALF_PI), TsgMath::HALF_PI, {3, 0, 0},
         -TsgMath::HALF_PI, 1.2f, TsgMath::HALF_PI + 0.6f, 1.2f - TsgMath::HALF_PI},
        {"x from a quarter turn about z", 0, about(2, TsgMath::HALF_PI), 0.0f, {1.5f, 0, 1.5f}, TsgMath::HALF_PI,
         -0.1f, 0.1f, 0.1f},
        {"y from a quarter turn about x", 1, about(0, TsgMath::HALF_PI), 0.0f, {1.5f, 1.5f, 0}, -TsgMath::HALF_PI,
         -0.3f, 0.2f, -0.3f},
    };
    for (const Case& c : CASES) {
        TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
        TsgNode* pA = child(spRoot.Get(), {0, 0, 0}, "A");
        pA->SetLocalRotate(c.qStart);
        TsgNode* pE = child(pA, c.vLocal, "E");
        spRoot->UpdateWorldTransform(0.0f);
        const TsgVector3f vStart = pE->GetWorldTranslate();
        TsgMatrix3f mWanted;
        mWanted.FromAxisAngle({c.iAxis == 0 ? 1.0f : 0.0f, c.iAxis == 1 ? 1.0f : 0.0f, c.iAxis == 2 ? 1.0f : 0.0f},
                              c.fWanted);
        TsgNode* pT = child(spRoot.Get(), mWanted * vStart, "T");
        auto* pJoint = new TsgIKJoint(pA);
        pJoint->m_abAllowRotation[c.iAxis] = true;
        pJoint->SetRotationLimits(c.iAxis, c.fMin, c.fMax);
        spRoot->AttachController(new TsgIKController({pJoint}, {new TsgIKGoal(pT, pE, 1.0f)}, 32,
                                                     TsgIKController::END_TO_ROOT));
        float fTurned = 0.0f;
        for (int iFrame = 0; iFrame < 60; ++iFrame) {
            spRoot->UpdateWorldTransform(iFrame / 60.0f);
            const TsgQuaternionf& q = pA->GetLocalRotate();
            ASSERT_NEAR(q.Dot(q), 1.0f, 1e-5f) << c.sWhat << " frame " << iFrame;
            // What A did since the start: a turn about the axis alone.
            const TsgQuaternionf qTurn = q * TsgQuaternionf(c.qStart.w, -c.qStart.x, -c.qStart.y, -c.qStart.z);
            TsgVector3f vAxis;
            qTurn.ToAxisAngle(fTurned, vAxis);
            const float afAxis[3] = {vAxis.x, vAxis.y, vAxis.z};
            fTurned *= afAxis[c.iAxis] < 0.0f ? -1.0f : 1.0f;
            if (fTurned > TsgMath::PI) {
                fTurned -= 2.0f * TsgMath::PI;
            }
            if (std::fabs(fTurned) > 1e-4f) {
                for (int j = 0; j < 3; ++j) {
                    ASSERT_NEAR(std::fabs(afAxis[j]), j == c.iAxis ? 1.0f : 0.0f, 1e-3f) << c.sWhat << " frame " << iFrame;
                }
            }
            ASSERT_GE(c.fStartAngle + fTurned, c.fMin - 1e-4f) << c.sWhat << " frame " << iFrame;
            ASSERT_LE(c.fStartAngle + fTurned, c.fMax + 1e-4f) << c.sWhat << " frame " << iFrame;
        }
        EXPECT_NEAR(fTurned, c.fReached, 1e-4f) << c.sWhat;
        EXPECT_LT(distance(pE->GetWorldTranslate(), TsgMatrix3f().FromAxisAngle(
                                                        {c.iAxis == 0 ? 1.0f : 0.0f, c.iAxis == 1 ? 1.0f : 0.0f,
                                                         c.iAxis == 2 ? 1.0f : 0.0f},
                                                        c.fReached) *
                                                        vStart),
                  1e-3f)
            << c.sWhat;
    }
}

TEST(TsgIKController, AStepAboutOneAxisDoesNotCarryAnotherOutOfItsLimits)
{
    // A rotates about x within [-0.1, 0.1] and freely about y; after turns
    // about x, a turn about y moves the angle about x as well.
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
    TsgNode* pA = child(spRoot.Get(), {0, 0, 0}, "A");
    pA->SetLocalRotate(about(2, TsgMath::HALF_PI));
    TsgNode* pE = child(pA, {1.5f, 0, 1.5f}, "E");
    TsgNode* pT = child(spRoot.Get(), {1.0f, 2.0f, -1.0f}, "T");
    auto* pJoint = new TsgIKJoint(pA);
    pJoint->m_abAllowRotation[0] = true;
    pJoint->m_abAllowRotation[1] = true;
    pJoint->SetRotationLimits(0, -0.1f, 0.1f);
    spRoot->AttachController(
        new TsgIKController({pJoint}, {new TsgIKGoal(pT, pE, 1.0f)}, 16, TsgIKController::ROOT_TO_END));
    for (int iFrame = 0; iFrame < 30; ++iFrame) {
        spRoot->UpdateWorldTransform(iFrame / 30.0f);
        EXPECT_LE(pJoint->OutsideRotationLimits(pA->GetLocalRotate(), 0), 1e-4f) << "frame " << iFrame;
    }
    EXPECT_LT(distance(pE->GetWorldTranslate(), pT->GetWorldTranslate()), distance({0, 1.5f, 1.5f}, {1, 2, -1}));
}

TEST(TsgIKJoint, TranslationStepIsDampedClampedAndWritten)
{
    struct Case {
        const char* sWhat;
        float fMax;
        float fExpectedLocal;
        float fExpectedBest;
    };
    const Case aCases[] = {
        {"free", FLT_MAX, 1.0f, 1.0f},
        {"limited to 0.5", 0.5f, 0.5f, 2.25f},
    };
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
        TsgNode* pJ = child(spRoot.Get(), {0, 0, 0}, "J");
        TsgNode* pT = child(spRoot.Get(), {2, 0, 0}, "T");
        spRoot->UpdateWorldTransform(0.0f);
        TsgIKJoint joint(pJ);
        joint.m_abAllowTranslation[0] = true;
        joint.m_afDampTranslation[0] = 0.5f;
        joint.SetTranslationLimits(0, -FLT_MAX, c.fMax);
        TsgIKJoint::GoalList aGoals{new TsgIKGoal(pT, pJ, 1.0f)};
        float fBest = aGoals[0]->SquaredDistance();
        EXPECT_FLOAT_EQ(fBest, 4.0f);
        ASSERT_TRUE(joint.TryTranslate(0, aGoals, fBest)) << c.sWhat;
        EXPECT_FLOAT_EQ(fBest, c.fExpectedBest) << c.sWhat;
        EXPECT_FLOAT_EQ(pJ->GetLocalTranslate().x, c.fExpectedLocal) << c.sWhat;
        // A step that would not lower the error is refused.
        float fLow = 0.5f;
        EXPECT_FALSE(joint.TryTranslate(0, aGoals, fLow));
        EXPECT_FLOAT_EQ(fLow, 0.5f);
    }
}

TEST(TsgIKJoint, TranslationIsAWorldDistanceUnderAScaledParent)
{
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
    spRoot->SetLocalScale({2, 2, 2});
    TsgNode* pJ = child(spRoot.Get(), {0, 0, 0}, "J");
    TsgNode* pT = child(nullptr, {4, 0, 0}, "T");
    TsgSmartPointer<TsgNode> spKeepT = pT;
    spRoot->UpdateWorldTransform(0.0f);
    pT->UpdateWorldTransform(0.0f);
    TsgIKJoint joint(pJ);
    joint.m_abAllowTranslation[0] = true;
    TsgIKJoint::GoalList aGoals{new TsgIKGoal(pT, pJ, 1.0f)};
    float fBest = aGoals[0]->SquaredDistance();
    ASSERT_TRUE(joint.TryTranslate(0, aGoals, fBest));
    EXPECT_FLOAT_EQ(fBest, 0.0f);
    EXPECT_FLOAT_EQ(pJ->GetLocalTranslate().x, 2.0f);
    joint.RefreshSubtree();
    EXPECT_FLOAT_EQ(pJ->GetWorldTranslate().x, 4.0f);
}

// The refresh below a joint reaches each spatial once, from the node its
// world data follows: a child held a second time is not refreshed again,
// and children that lead back round to the joint's object end the walk.
TEST(TsgIKJoint, TheRefreshBelowReachesEachSpatialOnce)
{
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
    TsgNode* pJ = child(spRoot.Get(), {1, 0, 0}, "J");
    TsgNode* pA = child(pJ, {1, 0, 0}, "A");
    TsgNode* pB = child(pA, {1, 0, 0}, "B");
    spRoot->UpdateWorldTransform(0.0f);
    TsgIKJoint joint(pJ);
    EXPECT_EQ(joint.RefreshSubtree(), 3);
    // B held by J too, and naming it now (a second slot, made past the
    // calls, which give a child one slot).
    raw_links::addChild(pJ, pB);
    ASSERT_EQ(pB->GetParent(), pJ);
    EXPECT_EQ(joint.RefreshSubtree(), 3);
    EXPECT_FLOAT_EQ(pB->GetWorldTranslate().x, 2.0f);
    expectEndsInChild("a child that leads back to the joint's object", [&] {
        raw_links::addChild(pB, pJ);  // J under B, naming it
        EXPECT_EQ(joint.RefreshSubtree(), 3);
    });
}

TEST(TsgIKJoint, AZeroWeightGoalCountsInTheErrorButDoesNotPull)
{
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
    TsgNode* pJ = child(spRoot.Get(), {0, 0, 0}, "J");
    TsgNode* pT1 = child(spRoot.Get(), {2, 0, 0}, "T1");
    TsgNode* pT2 = child(spRoot.Get(), {3, 0, 0}, "T2");
    spRoot->UpdateWorldTransform(0.0f);
    TsgIKJoint joint(pJ);
    joint.m_abAllowTranslation[0] = true;
    TsgIKJoint::GoalList aGoals{new TsgIKGoal(pT1, pJ, 1.0f), new TsgIKGoal(pT2, pJ, 0.0f)};
    float fBest = 4.0f + 9.0f;
    ASSERT_TRUE(joint.TryTranslate(0, aGoals, fBest));
    EXPECT_FLOAT_EQ(pJ->GetLocalTranslate().x, 2.0f);  // both weighted would give 2.5
    EXPECT_FLOAT_EQ(fBest, 0.0f + 1.0f);
    // Weights that cancel make no step.
    aGoals[1]->SetWeight(-1.0f);
    float fAny = 1000.0f;
    EXPECT_FALSE(joint.TryTranslate(0, aGoals, fAny));
}

TEST(TsgIKJoint, WorldRefreshTakesTheLargestScaleAndParentAxes)
{
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {1, 0, 0}, "P");
    spRoot->SetLocalScale({2, 2, 2});
    spRoot->SetLocalRotate(aboutZ(TsgMath::HALF_PI));
    TsgNode* pJ = child(spRoot.Get(), {1, 0, 0}, "J");
    pJ->SetLocalScale({1, 3, 2});
    spRoot->UpdateWorldTransform(0.0f);
    TsgIKJoint joint(pJ);
    joint.RefreshWorldScaled();
    EXPECT_FLOAT_EQ(pJ->GetWorldScale(), 6.0f);
    EXPECT_NEAR(distance(pJ->GetWorldTranslate(), {1, 2, 0}), 0.0f, 1e-5f);
    EXPECT_NEAR(distance(joint.ParentAxis(0), {0, 1, 0}), 0.0f, 1e-6f);
    TsgIKJoint rootJoint(spRoot.Get());
    EXPECT_NEAR(distance(rootJoint.ParentAxis(2), {0, 0, 1}), 0.0f, 0.0f) << "no parent: the world axes";
}

TEST(TsgIKController, MissingPartsAreSkippedAndZeroIterationsOnlyRefresh)
{
    Arm arm;
    arm.aspJoints.push_back(nullptr);
    arm.aspJoints.push_back(new TsgIKJoint(nullptr));
    arm.aspJoints.back()->m_abAllowRotation[0] = true;
    arm.aspGoals.push_back(nullptr);
    arm.aspGoals.push_back(new TsgIKGoal(nullptr, arm.pE, 1.0f));
    arm.aspGoals.push_back(new TsgIKGoal(arm.pT, nullptr, 1.0f));
    TsgIKController* p = arm.Controller(0, TsgIKController::END_TO_ROOT);
    // Moved since the last world update: iterations 0 only refreshes.
    arm.pB->SetLocalTranslate({3, 0, 0});
    p->Update(0.0f);
    EXPECT_NEAR(distance(arm.pE->GetWorldTranslate(), {0, 4.5f, 0}), 0.0f, 1e-5f);
    const float fBefore = p->GoalError();
    p->SetIterations(10);
    p->Update(0.0f);
    EXPECT_LT(p->GoalError(), fBefore);  // it moved toward (2, 0, 0)
    // The same joints and goals in a second controller: counted, so
    // dropping both controllers frees each joint once.
    TsgSmartPointer<TsgIKController> spOther = new TsgIKController(arm.aspJoints, arm.aspGoals, 1, 1);
    EXPECT_EQ(arm.aspJoints[0]->GetReferenceCount(), 3);
}

TEST(TsgIKController, StreamRoundTripKeepsTheChain)
{
    Arm arm;
    arm.aspJoints[0]->SetTranslationLimits(1, -2.0f, 3.0f);
    arm.aspJoints[1]->m_abAllowTranslation[2] = true;
    arm.aspGoals[0]->SetWeight(0.75f);
    TsgIKController* p = arm.Controller(7, TsgIKController::ROOT_TO_END);
    p->SetName("ik");
    auto spLoaded = roundTrip(arm.spRoot.Get());
    ASSERT_TRUE(spLoaded);
    auto* pRoot = TsgObject::CastTo<TsgNode>(spLoaded.Get());
    ASSERT_NE(pRoot, nullptr);
    auto* pIK = TsgObject::CastTo<TsgIKController>(pRoot->GetFirstController());
    ASSERT_NE(pIK, nullptr);
    EXPECT_EQ(pIK->GetIterations(), 7);
    EXPECT_EQ(pIK->GetOrder(), 1);
    ASSERT_EQ(pIK->GetJoints().size(), 2u);
    ASSERT_EQ(pIK->GetGoals().size(), 1u);
    EXPECT_STREQ(pIK->GetJoints()[1]->GetObject()->GetName(), "B");
    EXPECT_STREQ(pIK->GetGoals()[0]->GetEffector()->GetName(), "E");
    EXPECT_STREQ(pIK->GetGoals()[0]->GetTarget()->GetName(), "T");
    EXPECT_FLOAT_EQ(pIK->GetGoals()[0]->GetWeight(), 0.75f);
    EXPECT_FLOAT_EQ(pIK->GetJoints()[0]->m_afMaxTranslation[1], 3.0f);
    EXPECT_TRUE(pIK->GetJoints()[1]->m_abAllowTranslation[2]);
    const TsgStringTreePtr pTree = pIK->BuildStringTree(true);
    EXPECT_EQ(std::string(pTree->GetString(4)), "order = ROOT_TO_END");
    EXPECT_EQ(pTree->GetChild(1)->GetChildCount(), 2);
    const TsgStringTreePtr pJoint = pIK->GetJoints()[1]->BuildStringTree(true);
    EXPECT_EQ(std::string(pJoint->GetString(1)), "allow trn = ( false false true )");
    EXPECT_EQ(std::string(pJoint->GetString(5)), "allow rot = ( false false true )");
    pIK->SetOrder(7);
    EXPECT_EQ(pIK->BuildStringTree(true)->GetStringCount(), 4);
}

// A node record as the node saves it, at the address.
StreamBytes& node(StreamBytes& bytes, std::uint32_t uAddress)
{
    TsgSmartPointer<TsgNode> spNode = new TsgNode(0, 1);
    TsgStream saver;
    saver.Insert(spNode.Get());
    std::vector<std::uint8_t> a;
    saver.SaveToBuffer(a);
    // After the top-level marker, the class name and the address.
    const std::size_t uSkip = TsgStream::TOP_LEVEL_MARKER_SIZE + 4 + std::strlen("TsgNode") + 4;
    bytes.Str("TsgNode").U32(uAddress);
    return bytes.Raw(a.data() + uSkip, a.size() - uSkip);
}

// Records from the layout tables, in the order and at the addresses a save
// gives them: the controller (counts, iterations, order, links), a joint
// (3 allow bytes, limits, damping, 3 allow bytes, limits, damping, spatial
// link), the node it drives and a goal (weight, target, effector).
StreamBytes ikRecords(std::int32_t iJoints, std::int32_t iIterations, std::uint32_t uGoalTarget = 3,
                      const std::vector<std::uint32_t>& auJointLinks = {2})
{
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgIKController", 1, "ik");
    bytes.I32(0).F32(0).F32(0).F32(0).F32(1).I32(1).U32(0).U32(0);
    bytes.I32(iJoints).I32(1).I32(iIterations).I32(0);
    for (const std::uint32_t u : auJointLinks) {
        bytes.U32(u);
    }
    bytes.U32(4);
    bytes.Object("TsgIKJoint", 2, "j");
    bytes.U8(1).U8(0).U8(1);
    bytes.F32(-1).F32(-2).F32(-3).F32(1).F32(2).F32(3).F32(0.5f).F32(1).F32(0.25f);
    bytes.U8(0).U8(1).U8(0);
    bytes.F32(-0.1f).F32(-0.2f).F32(-0.3f).F32(0.1f).F32(0.2f).F32(0.3f).F32(1).F32(0.75f).F32(1);
    bytes.U32(3);
    node(bytes.TopLevel(), 3);  // top-level: the joint's link does not hold it
    bytes.Object("TsgIKGoal", 4, "g").F32(2.5f).U32(uGoalTarget).U32(3);
    return bytes;
}

TEST(TsgIKController, RecordsFromTheLayoutTables)
{
    const StreamBytes bytes = ikRecords(1, 3);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pIK = TsgObject::CastTo<TsgIKController>(stream.GetObjectAt(0));
    ASSERT_NE(pIK, nullptr);
    EXPECT_EQ(pIK->GetIterations(), 3);
    ASSERT_EQ(pIK->GetJoints().size(), 1u);
    const TsgIKJoint* pJoint = pIK->GetJoints()[0].Get();
    ASSERT_NE(pJoint, nullptr);
    EXPECT_TRUE(pJoint->m_abAllowTranslation[0]);
    EXPECT_FALSE(pJoint->m_abAllowTranslation[1]);
    EXPECT_FLOAT_EQ(pJoint->m_afMinTranslation[2], -3.0f);
    EXPECT_FLOAT_EQ(pJoint->m_afMaxTranslation[0], 1.0f);
    EXPECT_FLOAT_EQ(pJoint->m_afDampTranslation[2], 0.25f);
    EXPECT_TRUE(pJoint->m_abAllowRotation[1]);
    EXPECT_FLOAT_EQ(pJoint->m_afMinRotation[1], -0.2f);
    EXPECT_FLOAT_EQ(pJoint->m_afMaxRotation[2], 0.3f);
    EXPECT_FLOAT_EQ(pJoint->m_afDampRotation[1], 0.75f);
    ASSERT_NE(pJoint->GetObject(), nullptr);
    const TsgIKGoal* pGoal = pIK->GetGoals()[0].Get();
    ASSERT_NE(pGoal, nullptr);
    EXPECT_FLOAT_EQ(pGoal->GetWeight(), 2.5f);
    EXPECT_EQ(pGoal->GetTarget(), pJoint->GetObject());
    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    EXPECT_EQ(aSaved, bytes.bytes());
    pIK->Update(0.0f);  // a goal whose ends coincide: nothing to do, nothing breaks

    // A goal end that is not a spatial links as none.
    const StreamBytes wrong = ikRecords(1, 3, 2);
    TsgStream wrongStream;
    ASSERT_TRUE(wrongStream.LoadFromBuffer(0, wrong.size(), wrong.data()));
    auto* pWrong = TsgObject::CastTo<TsgIKController>(wrongStream.GetObjectAt(0));
    ASSERT_NE(pWrong, nullptr);
    EXPECT_EQ(pWrong->GetGoals()[0]->GetTarget(), nullptr);
    pWrong->Update(0.0f);
}

TEST(TsgIKController, MalformedRecordsFailTheLoad)
{
    struct Case {
        const char* sWhat;
        StreamBytes bytes;
    };
    std::vector<Case> aCases;
    aCases.push_back({"joint count past the end", ikRecords(100000, 3)});
    aCases.push_back({"negative joint count", ikRecords(-1, 3)});
    aCases.push_back({"negative iterations", ikRecords(1, -5)});
    aCases.push_back({"iterations beyond any chain", ikRecords(1, 0x7FFFFFFF)});
    aCases.push_back({"one joint named twice", ikRecords(2, 3, 3, {2, 2})});
    StreamBytes cutJoint;
    cutJoint.TopLevel().Object("TsgIKJoint", 2, "j").U8(1).U8(0).U8(1).F32(0).F32(0);
    aCases.push_back({"joint record cut", cutJoint});
    StreamBytes cutGoal;
    cutGoal.TopLevel().Object("TsgIKGoal", 3, "g").F32(1).U32(0);
    aCases.push_back({"goal record cut", cutGoal});
    for (Case& c : aCases) {
        TsgStream stream;
        EXPECT_FALSE(stream.LoadFromBuffer(0, c.bytes.size(), c.bytes.data())) << c.sWhat;
        EXPECT_EQ(stream.GetObjectCount(), 0) << c.sWhat;
    }
}

// A node that counts how often its kind is asked, which every walk over
// the scene does once per node it visits.
class CountingNode final : public TsgNode {
public:
    explicit CountingNode(int& iAsked) : m_iAsked(iAsked) {}
    const TsgTypeRecord* getTypeRecord() const override
    {
        ++m_iAsked;
        return TsgNode::getTypeRecord();
    }

private:
    int& m_iAsked;
};

TEST(TsgIKController, AnUpdateRefreshesALongChainOnce)
{
    for (const int iLength : {10, 200}) {
        int iAsked = 0;
        TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
        TsgIKController::JointList aspJoints;
        TsgNode* pParent = spRoot.Get();
        for (int i = 0; i < iLength; ++i) {
            auto* pNode = new CountingNode(iAsked);
            pNode->SetLocalTranslate({1, 0, 0});
            pParent->AttachChild(pNode);
            aspJoints.push_back(new TsgIKJoint(pNode));
            pParent = pNode;
        }
        spRoot->UpdateWorldTransform(0.0f);
        // Move the root joint: the whole chain must follow.
        static_cast<TsgNode*>(spRoot->GetChild(0).Get())->SetLocalTranslate({0, 5, 0});
        TsgSmartPointer<TsgIKController> spIK = new TsgIKController(aspJoints, {}, 0, TsgIKController::END_TO_ROOT);
        iAsked = 0;
        spIK->Update(0.0f);
        EXPECT_NEAR(distance(pParent->GetWorldTranslate(), {static_cast<float>(iLength - 1), 5, 0}), 0.0f, 1e-3f);
        // Each spatial of the chain once, however the joints lie in it.
        EXPECT_LE(iAsked, 2 * iLength) << iLength;
    }
}

// Parents made to come round past the calls (each names the next, no slot
// holds it): the way up from a joint ends where it comes round, once the
// walk is back at a spatial it has met.
TEST(TsgIKController, AWayUpThatComesRoundEnds)
{
    for (const int iLoop : {1, 2, 5}) {
        TsgSmartPointer<TsgNode> spTop = child(nullptr, {0, 0, 0}, "T");
        std::vector<TsgNode*> apLoop;
        for (int i = 0; i < iLoop; ++i) {
            apLoop.push_back(child(spTop.Get(), {1, 0, 0}, "L"));
        }
        TsgNode* pJointNode = child(apLoop[0], {1, 0, 0}, "J");
        spTop->UpdateWorldTransform(0.0f);
        TsgSmartPointer<TsgIKController> spIK =
            new TsgIKController({new TsgIKJoint(pJointNode)}, {}, 1, TsgIKController::END_TO_ROOT);
        expectEndsInChild("a loop of " + std::to_string(iLoop) + " above the joint", [&] {
            for (int i = 0; i < iLoop; ++i) {
                raw_links::NodeFields::Parent(apLoop[static_cast<std::size_t>(i)],
                                              apLoop[static_cast<std::size_t>((i + 1) % iLoop)]);
            }
            spIK->Update(0.0f);
        });
    }
}

struct DebugCapture {
    DebugCapture() { dusk_set_debug_output_hook(&DebugCapture::hook, this); }
    ~DebugCapture() { dusk_set_debug_output_hook(nullptr, nullptr); }
    static void hook(const char* sText, void* pUser) { static_cast<DebugCapture*>(pUser)->m_sText += sText; }
    std::string m_sText;
};

TEST(TsgIKController, WorkPerUpdateIsBoundedWhateverTheRecordAsks)
{
    // 2,500 entries naming one joint (a list made in code; a record may not
    // name a joint twice) and the most iterations a record may ask: the
    // joint turns by a damped step per visit, so how far it got tells how
    // many visits an update made.
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
    TsgNode* pJ = child(spRoot.Get(), {0, 0, 0}, "J");
    TsgNode* pE = child(pJ, {1, 0, 0}, "E");
    TsgNode* pT = child(spRoot.Get(), {0, 1, 0}, "T");
    spRoot->UpdateWorldTransform(0.0f);
    TsgSmartPointer<TsgIKJoint> spJoint = new TsgIKJoint(pJ);
    spJoint->m_abAllowRotation[2] = true;
    constexpr float DAMP = 1e-5f;
    spJoint->m_afDampRotation[2] = DAMP;
    TsgSmartPointer<TsgIKController> spIK =
        new TsgIKController(TsgIKController::JointList(2500, spJoint), {new TsgIKGoal(pT, pE, 1.0f)},
                            TsgIKController::MAX_ITERATIONS, TsgIKController::END_TO_ROOT);
    spIK->SetName("flock");
    DebugCapture capture;
    spIK->Update(0.0f);
    // Each visit turns by DAMP of what is left of the quarter turn.
    const float fLeft = TsgMath::HALF_PI - 2.0f * std::atan2(pJ->GetLocalRotate().z, pJ->GetLocalRotate().w);
    const double dVisits = std::log(fLeft / TsgMath::HALF_PI) / std::log(1.0 - DAMP);
    EXPECT_GT(dVisits, 1000.0) << "it still solves";
    EXPECT_LT(dVisits, static_cast<double>(TsgIKController::MAX_WORK)) << "visits made: " << dVisits;
    spIK->Update(0.0f);
    EXPECT_NE(capture.m_sText.find("flock"), std::string::npos) << capture.m_sText;
    EXPECT_EQ(capture.m_sText.find("flock"), capture.m_sText.rfind("flock")) << "warned once: " << capture.m_sText;
}

TEST(TsgIKController, AChainFarDeeperThanAStackBelowAJointFollowsItsStep)
{
    // One joint over 300,000 nested nodes, each 1 along its parent's x:
    // the quarter turn toward the target carries the end with it.
    constexpr int DEPTH = 300000;
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
    TsgNode* pJ = child(spRoot.Get(), {0, 0, 0}, "J");
    TsgNode* pEnd = pJ;
    for (int i = 0; i < DEPTH; ++i) {
        pEnd = child(pEnd, {1, 0, 0}, nullptr);
    }
    TsgNode* pT = child(spRoot.Get(), {0, DEPTH, 0}, "T");
    TsgSmartPointer<TsgIKJoint> spJoint = new TsgIKJoint(pJ);
    spJoint->m_abAllowRotation[2] = true;
    TsgSmartPointer<TsgIKController> spIK =
        new TsgIKController({spJoint}, {new TsgIKGoal(pT, pEnd, 1.0f)}, 1, TsgIKController::END_TO_ROOT);
    spRoot->UpdateWorldTransform(0.0f);
    spIK->Update(0.0f);
    EXPECT_NEAR(pEnd->GetWorldTranslate().x, 0.0f, 1.0f);
    EXPECT_NEAR(pEnd->GetWorldTranslate().y, static_cast<float>(DEPTH), 1.0f);
}

TEST(TsgIKController, ALongChainMovesTowardItsGoalUpdateAfterUpdate)
{
    // 600 joints in a line along x, each turning about z; the effector at
    // the end, the target off to the side. One pass over such a chain is
    // more than one update may do, so each update does part of one.
    constexpr int LENGTH = 600;
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
    TsgIKController::JointList aspJoints;
    TsgNode* pParent = spRoot.Get();
    for (int i = 0; i < LENGTH; ++i) {
        pParent = child(pParent, {i == 0 ? 0.0f : 0.1f, 0, 0}, "J");
        auto* pJoint = new TsgIKJoint(pParent);
        pJoint->m_abAllowRotation[2] = true;
        pJoint->m_afDampRotation[2] = 0.1f;
        aspJoints.push_back(pJoint);
    }
    TsgNode* pT = child(spRoot.Get(), {40, 30, 0}, "T");
    spRoot->UpdateWorldTransform(0.0f);
    TsgSmartPointer<TsgIKController> spIK =
        new TsgIKController(aspJoints, {new TsgIKGoal(pT, pParent, 1.0f)}, 32, TsgIKController::END_TO_ROOT);
    DebugCapture capture;
    float fError = spIK->GoalError();
    for (int iUpdate = 0; iUpdate < 3; ++iUpdate) {
        spIK->Update(0.0f);
        const float fNow = spIK->GoalError();
        EXPECT_LT(fNow, fError * 0.99f) << "update " << iUpdate;
        fError = fNow;
    }
    EXPECT_NE(capture.m_sText.find("TsgIKController"), std::string::npos) << "the bound says so";
}

TEST(TsgIKController, APartPassGoesOnWhereTheLastUpdateStopped)
{
    // The chain above, but only the 100 joints nearest the root may turn.
    // Visited from the end, the first update's part of a pass meets only
    // locked joints; the next must go on from there to reach the free ones
    // rather than start again at the end.
    constexpr int LENGTH = 600;
    constexpr int FREE = 100;
    TsgSmartPointer<TsgNode> spRoot = child(nullptr, {0, 0, 0}, "P");
    TsgIKController::JointList aspJoints;
    TsgNode* pParent = spRoot.Get();
    for (int i = 0; i < LENGTH; ++i) {
        pParent = child(pParent, {i == 0 ? 0.0f : 0.1f, 0, 0}, "J");
        auto* pJoint = new TsgIKJoint(pParent);
        pJoint->m_abAllowRotation[2] = i < FREE;
        pJoint->m_afDampRotation[2] = 0.1f;
        aspJoints.push_back(pJoint);
    }
    TsgNode* pT = child(spRoot.Get(), {40, 30, 0}, "T");
    spRoot->UpdateWorldTransform(0.0f);
    TsgSmartPointer<TsgIKController> spIK =
        new TsgIKController(aspJoints, {new TsgIKGoal(pT, pParent, 1.0f)}, 32, TsgIKController::END_TO_ROOT);
    DebugCapture capture;
    const float fFirst = spIK->GoalError();
    spIK->Update(0.0f);
    ASSERT_NEAR(spIK->GoalError(), fFirst, 1e-3f) << "the first update reaches no free joint";
    float fError = fFirst;
    for (int iUpdate = 1; iUpdate < 6; ++iUpdate) {
        spIK->Update(0.0f);
        const float fNow = spIK->GoalError();
        EXPECT_LE(fNow, fError) << "update " << iUpdate;
        if (iUpdate == 1) {
            EXPECT_LT(fNow, fFirst * 0.99f) << "the second update goes on to the free joints";
        }
        fError = fNow;
    }
    EXPECT_LT(fError, fFirst * 0.5f);
}

}  // namespace
