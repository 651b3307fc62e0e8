/*
 * Finds, for one joint and one parent axis, the translation or rotation step that best brings the
 * goals' effectors to their targets. Each attempt computes the ideal step directly from the world
 * positions, damps it, clamps it to the limits and predicts the resulting error without touching
 * the scene. Only a step that lowers the caller's best error is written, and then only into the
 * local transform. World data below the joint is therefore stale until RefreshSubtree runs, and
 * the next attempt would start from old positions without it. Goal weights steer the size of a
 * step, while the error that accepts or refuses it is unweighted.
 */
#include "engine/animation/geometry/tsg_ik_joint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/animation/geometry/tsg_ik_goal.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_math.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/scene/tsg_hierarchy_walk.h"
#include "engine/scene/tsg_node.h"

namespace {

// Parents before children, by the hierarchy's walk: a chain of any depth
// below a joint is refreshed, each spatial once, from the node it names as
// its parent (the one its world data follows).
std::int64_t refreshBelow(TsgSpatial* pTop)
{
    std::int64_t iCount = 0;
    TsgWalkPass pass(TsgWalkPass::VISIT);
    pass.m_visit = [&iCount](TsgSpatial* pSpatial) {
        pSpatial->RefreshWorldTriple();
        ++iCount;
    };
    TsgHierarchyWalk::Run(pass, pTop);
    return iCount;
}

// A stored zero quaternion (a rotation never set) is the identity.
TsgQuaternionf asRotation(const TsgQuaternionf& q)
{
    return q.Dot(q) == 0.0f ? TsgQuaternionf(1.0f, 0.0f, 0.0f, 0.0f) : q;
}

TsgQuaternionf normalised(const TsgQuaternionf& q)
{
    // A zero or NaN length fails the comparison and gives the identity, so nothing is divided by
    // zero.
    const float fLength = std::sqrt(q.Dot(q));
    return fLength > 0.0f ? q * (1.0f / fLength) : TsgQuaternionf(1.0f, 0.0f, 0.0f, 0.0f);
}

float& component(TsgVector3f& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// How far q is turned about the unit axis k, in [-pi, pi]: the twist of q
// about that axis, to which a turn by a about the axis (before or after q)
// adds exactly a. For a rotation about that axis alone it is its Euler angle.
float angleAbout(const TsgQuaternionf& q, int k)
{
    // With w and x both -0.7071 the flip gives 2 * atan2(0.7071, 0.7071) = pi/2. Without it the
    // same rotation would read as -3pi/2, and the limits would be compared with the wrong angle.
    const float fSide = q.w < 0.0f ? -1.0f : 1.0f;  // q and -q are one rotation
    const float fAxis = k == 0 ? q.x : k == 1 ? q.y : q.z;
    return 2.0f * std::atan2(fSide * fAxis, fSide * q.w);
}

TsgText allowText(const char* sLabel, const bool ab[3])
{
    char sText[64];
    std::snprintf(sText, sizeof(sText), "%s ( %s%s%s)", sLabel, ab[0] ? "true " : "false ", ab[1] ? "true " : "false ",
                  ab[2] ? "true " : "false ");
    return TsgCopyString(sText);
}

}  // namespace

TsgIKJoint::TsgIKJoint() : TsgIKJoint(nullptr) {}

// The limits start wide open, but each axis stays locked until its allow flag is set. Even the
// default rotation limits stop a turn at pi instead of wrapping: from an angle of 3.0 a step of
// 0.5 is cut to about 0.14.
TsgIKJoint::TsgIKJoint(TsgSpatial* pObject) : m_pObject(pObject)
{
    for (int k = 0; k < 3; ++k) {
        m_afMinTranslation[k] = -FLT_MAX;
        m_afMaxTranslation[k] = FLT_MAX;
        m_afMinRotation[k] = -TsgMath::PI;
        m_afMaxRotation[k] = TsgMath::PI;
    }
}

const TsgTypeRecord* TsgIKJoint::getTypeRecord() const { return &TsgTypeOf<TsgIKJoint>; }

void TsgIKJoint::SetTranslationLimits(int iAxis, float fMin, float fMax)
{
    // An axis outside 0 to 2 is ignored, as it would index past the arrays.
    if (iAxis >= 0 && iAxis < 3) {
        m_afMinTranslation[iAxis] = fMin;
        m_afMaxTranslation[iAxis] = fMax;
    }
}

void TsgIKJoint::SetRotationLimits(int iAxis, float fMin, float fMax)
{
    if (iAxis >= 0 && iAxis < 3) {
        m_afMinRotation[iAxis] = fMin;
        m_afMaxRotation[iAxis] = fMax;
    }
}

void TsgIKJoint::RefreshWorldScaled()
{
    if (m_pObject != nullptr) {
        m_pObject->RefreshWorldTriple();
    }
}

void TsgIKJoint::RefreshWorld() { RefreshWorldScaled(); }

std::int64_t TsgIKJoint::RefreshSubtree() { return m_pObject != nullptr ? refreshBelow(m_pObject) : 0; }

// At most one of the two differences is positive when the minimum is not above the maximum. With
// limits -1 and 0.5, an angle of 0.8 gives 0.3, -1.2 gives 0.2 and 0 gives 0.
float TsgIKJoint::OutsideRotationLimits(const TsgQuaternionf& q, int k) const
{
    const float v = angleAbout(q, k);
    return std::max({m_afMinRotation[k] - v, v - m_afMaxRotation[k], 0.0f});
}

TsgVector3f TsgIKJoint::ParentAxis(int k) const
{
    const TsgNode* pParent = m_pObject != nullptr ? m_pObject->GetParent() : nullptr;
    if (pParent == nullptr) {
        return {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f};
    }
    // Column k of the parent's world rotation is the image of its unit axis k. Scale is not part
    // of it, so callers can use the result as a direction of length one.
    const TsgMatrix3f& m = pParent->GetWorldRotate();
    return {m(0, k), m(1, k), m(2, k)};
}

// The step that minimises the weighted squared distance along the axis is the weighted mean of the
// gaps projected on it. Weights 1 and 3 with gaps 4 and 0 give (1 * 4 + 3 * 0) / 4 = 1.
template <class List>
bool TsgIKJoint::TryTranslateIn(int k, const List& aGoals, float& fBest)
{
    if (m_pObject == nullptr) {
        return false;
    }
    const TsgVector3f vAxis = ParentAxis(k);
    float fWeights = 0.0f;
    float fPull = 0.0f;
    for (const auto& spGoal : aGoals) {
        if (spGoal && spGoal->IsComplete()) {
            fWeights += spGoal->GetWeight();
            fPull += spGoal->GetWeight() * (spGoal->GetTargetPosition() - spGoal->GetEffectorPosition()).Dot(vAxis);
        }
    }
    // With no complete goal, or weights that cancel out, there is no mean to take and the division
    // below would blow up.
    if (std::fabs(fWeights) <= FLT_EPSILON) {
        return false;
    }
    float t = fPull / fWeights;
    // Damping only shortens a step: 0.5 halves it, 0 suppresses it, and 1 or more leaves it whole.
    if (m_afDampTranslation[k] < 1.0f) {
        t *= m_afDampTranslation[k];
    }
    // t is a distance in the world; the local translation is in the
    // parent's space, which the parent's world scale stretches.
    const TsgNode* pParent = m_pObject->GetParent();
    const float fScale = pParent != nullptr ? pParent->GetWorldScale() : 1.0f;
    // Written as a negated comparison so that a NaN scale is refused along with one near zero.
    if (!(std::fabs(fScale) > FLT_EPSILON)) {
        return false;
    }
    TsgVector3f vLocal = m_pObject->GetLocalTranslate();
    const float v = component(vLocal, k);
    // Under a parent scale of 4, a world step of 2 changes the local value by 0.5.
    float fNew = v + t / fScale;
    if (fNew <= m_afMinTranslation[k]) {
        fNew = m_afMinTranslation[k];
    } else if (fNew >= m_afMaxTranslation[k]) {
        fNew = m_afMaxTranslation[k];
    }
    // Back to the world distance that is really covered after clamping, so that the prediction
    // below matches what gets written. With v = 0, scale 2 and a wanted step of 6, fNew is 3; a
    // maximum of 1 cuts it, and t becomes 2.
    t = (fNew - v) * fScale;
    float fError = 0.0f;
    for (const auto& spGoal : aGoals) {
        if (spGoal && spGoal->IsComplete()) {
            // Each effector is taken to shift rigidly with the joint by t along the axis.
            const TsgVector3f d = spGoal->GetTargetPosition() - (spGoal->GetEffectorPosition() + t * vAxis);
            fError += d.Dot(d);
        }
    }
    // Equal error is refused too, so a settled joint is not rewritten, and a NaN error can never
    // be accepted.
    if (!(fError < fBest)) {
        return false;
    }
    fBest = fError;
    component(vLocal, k) = fNew;
    m_pObject->SetLocalTranslate(vLocal);
    return true;
}

// Turning an effector by a about the axis changes its dot product with the target offset as x *
// cos(a) + y * sin(a) plus a constant. Maximising that sum minimises the weighted squared
// distance, because a turn keeps the effector's distance from the joint. The maximum lies at
// atan2(y, x).
template <class List>
bool TsgIKJoint::TryRotateIn(int k, const List& aGoals, float& fBest)
{
    if (m_pObject == nullptr) {
        return false;
    }
    const TsgVector3f vAxis = ParentAxis(k);
    const TsgVector3f vJoint = m_pObject->GetWorldTranslate();
    float x = 0.0f;
    float y = 0.0f;
    for (const auto& spGoal : aGoals) {
        if (spGoal && spGoal->IsComplete()) {
            // About z with e = (1, 0, 0) and d = (0, 1, 0), vAcross is (0, 1, 0) and its cross
            // product with the axis adds nothing to x. So x = 0 and y = 1, which gives the
            // expected quarter turn.
            const TsgVector3f e = spGoal->GetEffectorPosition() - vJoint;
            const TsgVector3f d = spGoal->GetTargetPosition() - vJoint;
            const TsgVector3f vAcross = vAxis.Cross(e);
            x -= spGoal->GetWeight() * d.Dot(vAxis.Cross(vAcross));
            y += spGoal->GetWeight() * d.Dot(vAcross);
        }
    }
    // Effectors or targets lying on the axis, or pulls that cancel out, leave no preferred angle.
    if (x * x + y * y <= FLT_EPSILON) {
        return false;
    }
    float a = std::atan2(y, x);
    if (m_afDampRotation[k] < 1.0f) {
        a *= m_afDampRotation[k];
    }
    // The limits bound the angle about the same axis the step turns about,
    // so the step adds to it exactly.
    const TsgQuaternionf qLocal = asRotation(m_pObject->GetLocalRotate());
    const float v = angleAbout(qLocal, k);
    // The step is shortened to end on the limit: at an angle of 0.9 with a maximum of 1, a step of
    // 0.4 becomes 0.1. If the angle already lies beyond a limit, the step turns it back.
    if (v + a <= m_afMinRotation[k]) {
        a = m_afMinRotation[k] - v;
    } else if (v + a >= m_afMaxRotation[k]) {
        a = m_afMaxRotation[k] - v;
    }
    // About the parent's axis k: in the parent's space that is the unit axis
    // k, applied after the local rotation.
    TsgQuaternionf qTurn;
    qTurn.FromAxisAngle(a, {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f});
    // Products of quaternions drift from unit length by rounding; normalising here keeps that from
    // building up over many steps.
    const TsgQuaternionf qNew = normalised(qTurn * qLocal);
    // A turn about one axis moves the angles about the others: it may not
    // carry one that may rotate further out of its limits.
    for (int j = 0; j < 3; ++j) {
        // The excess is compared with the present one, not with zero, so a joint that starts
        // outside its limits can still move. At an excess of 0.2, a turn that leaves 0.2 or less
        // passes and one that gives 0.3 is refused.
        if (j != k && m_abAllowRotation[j] &&
            OutsideRotationLimits(qNew, j) > OutsideRotationLimits(qLocal, j) + LIMIT_SLACK) {
            return false;
        }
    }
    // The same turn as qTurn, seen in world space: the parent's rotation carries the unit axis k
    // onto vAxis, so the angle is equal and the pivot is the joint's world position.
    TsgMatrix3f mTurn;
    mTurn.FromAxisAngle(vAxis, a);
    float fError = 0.0f;
    for (const auto& spGoal : aGoals) {
        if (spGoal && spGoal->IsComplete()) {
            const TsgVector3f d =
                spGoal->GetTargetPosition() - (vJoint + mTurn * (spGoal->GetEffectorPosition() - vJoint));
            fError += d.Dot(d);
        }
    }
    if (!(fError < fBest)) {
        return false;
    }
    // From here on fBest is the error to beat for the next axis or joint.
    fBest = fError;
    m_pObject->SetLocalRotate(qNew);
    return true;
}

void TsgIKJoint::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    auto readBools = [&stream](bool ab[3]) {
        for (int k = 0; k < 3; ++k) {
            ab[k] = stream.ReadU8() != 0;
        }
    };
    auto readFloats = [&stream](float af[3]) {
        for (int k = 0; k < 3; ++k) {
            af[k] = stream.ReadF32();
        }
    };
    // The fields are read in exactly the order in which Save writes them; translation comes whole
    // before rotation.
    readBools(m_abAllowTranslation);
    readFloats(m_afMinTranslation);
    readFloats(m_afMaxTranslation);
    readFloats(m_afDampTranslation);
    readBools(m_abAllowRotation);
    readFloats(m_afMinRotation);
    readFloats(m_afMaxRotation);
    readFloats(m_afDampRotation);
    // Only the id is known at this point; ResolveLinks takes it back from the link and looks up
    // the spatial.
    pLink->AddId(stream.ReadU32());
}

void TsgIKJoint::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    m_pObject = stream.GetFromMapAs<TsgSpatial>(pLink->GetNextId());
}

bool TsgIKJoint::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    // A joint without a spatial still saves, with an empty link in its record.
    if (m_pObject != nullptr) {
        stream.Collect(m_pObject);
    }
    return true;
}

void TsgIKJoint::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    auto writeBools = [&stream](const bool ab[3]) {
        for (int k = 0; k < 3; ++k) {
            stream.WriteU8(ab[k] ? 1 : 0);
        }
    };
    auto writeFloats = [&stream](const float af[3]) {
        for (int k = 0; k < 3; ++k) {
            stream.WriteF32(af[k]);
        }
    };
    writeBools(m_abAllowTranslation);
    writeFloats(m_afMinTranslation);
    writeFloats(m_afMaxTranslation);
    writeFloats(m_afDampTranslation);
    writeBools(m_abAllowRotation);
    writeFloats(m_afMinRotation);
    writeFloats(m_afMaxRotation);
    writeFloats(m_afDampRotation);
    stream.WriteLink(m_pObject);
}

std::size_t TsgIKJoint::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(*this) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

// Six flags of 1 byte, eighteen floats of 4 bytes and one link of 4 bytes: 6 + 72 + 4 = 82. A new
// field in Save has to be added here too.
std::size_t TsgIKJoint::GetStreamedSize() const { return TsgObject::GetStreamedSize() + 82; }

TsgStringTreePtr TsgIKJoint::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgIKJoint::ExpandStringTree, this, &TsgTypeOf<TsgIKJoint>);
    }
    auto vector = [](const float af[3]) { return TsgVector3f{af[0], af[1], af[2]}; };
    // Room for nine strings and one child; the indexes below have to fill exactly these slots.
    auto pTree = std::make_unique<TsgStringTree>(9, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgIKJoint>.GetName(), GetName()));
    pTree->SetString(1, allowText("allow trn =", m_abAllowTranslation));
    pTree->SetString(2, TsgFormatVector3f(vector(m_afMinTranslation), "min trn ="));
    pTree->SetString(3, TsgFormatVector3f(vector(m_afMaxTranslation), "max trn ="));
    pTree->SetString(4, TsgFormatVector3f(vector(m_afDampTranslation), "damp trn ="));
    pTree->SetString(5, allowText("allow rot =", m_abAllowRotation));
    pTree->SetString(6, TsgFormatVector3f(vector(m_afMinRotation), "min rot ="));
    pTree->SetString(7, TsgFormatVector3f(vector(m_afMaxRotation), "max rot ="));
    pTree->SetString(8, TsgFormatVector3f(vector(m_afDampRotation), "damp rot ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgIKJoint::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pJoint = TsgObject::CastTo<TsgIKJoint>(pObject);
    return pJoint == nullptr ? nullptr : pJoint->TsgIKJoint::BuildStringTree(bFull);
}

// The template bodies live in this source file, while the header's inline overloads call them from
// elsewhere. These instantiations provide the code for both goal lists; another list type needs
// its own pair here or it will not link.
template bool TsgIKJoint::TryTranslateIn(int, const GoalList&, float&);
template bool TsgIKJoint::TryTranslateIn(int, const HeldGoals&, float&);
template bool TsgIKJoint::TryRotateIn(int, const GoalList&, float&);
template bool TsgIKJoint::TryRotateIn(int, const HeldGoals&, float&);
