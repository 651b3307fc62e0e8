/*
 * Measures in world space how far an effector is from its target, and streams that pair with its
 * weight. Loading takes two steps: Load queues the ids of both ends, and ResolveLinks later turns
 * them into pointers. The target goes before the effector in Load, ResolveLinks and Save, and that
 * order has to stay the same in the three.
 */
#include "engine/animation/geometry/tsg_ik_goal.h"

#include <cstring>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/scene/tsg_spatial.h"

TsgIKGoal::TsgIKGoal(TsgSpatial* pTarget, TsgSpatial* pEffector, float fWeight)
    : m_pTarget(pTarget), m_pEffector(pEffector), m_fWeight(fWeight)
{
}

const TsgTypeRecord* TsgIKGoal::getTypeRecord() const { return &TsgTypeOf<TsgIKGoal>; }

const TsgVector3f& TsgIKGoal::GetTargetPosition() const { return m_pTarget->GetWorldTranslate(); }

const TsgVector3f& TsgIKGoal::GetEffectorPosition() const { return m_pEffector->GetWorldTranslate(); }

// Needs a complete goal, since both ends are dereferenced. The weight is left out: a target at (3,
// 4, 0) and an effector at the origin give 25 whatever the weight.
float TsgIKGoal::SquaredDistance() const
{
    const TsgVector3f d = GetTargetPosition() - GetEffectorPosition();
    return d.Dot(d);
}

void TsgIKGoal::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    m_fWeight = stream.ReadF32();
    pLink->AddId(stream.ReadU32());
    pLink->AddId(stream.ReadU32());
}

void TsgIKGoal::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    m_pTarget = stream.GetFromMapAs<TsgSpatial>(pLink->GetNextId());
    m_pEffector = stream.GetFromMapAs<TsgSpatial>(pLink->GetNextId());
}

bool TsgIKGoal::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    // An empty end is not collected, yet Save still writes a link for it, so the record keeps its
    // length.
    if (m_pTarget != nullptr) {
        stream.Collect(m_pTarget);
    }
    if (m_pEffector != nullptr) {
        stream.Collect(m_pEffector);
    }
    return true;
}

void TsgIKGoal::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteF32(m_fWeight);
    stream.WriteLink(m_pTarget);
    stream.WriteLink(m_pEffector);
}

std::size_t TsgIKGoal::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(*this) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

// 4 bytes of weight and two links of 4 bytes each.
std::size_t TsgIKGoal::GetStreamedSize() const { return TsgObject::GetStreamedSize() + 12; }

TsgStringTreePtr TsgIKGoal::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgIKGoal::ExpandStringTree, this, &TsgTypeOf<TsgIKGoal>);
    }
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgIKGoal>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatFloat("weight =", m_fWeight));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgIKGoal::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pGoal = TsgObject::CastTo<TsgIKGoal>(pObject);
    // The qualified call bypasses virtual dispatch, so the tree is the one of this class even for
    // a derived object.
    return pGoal == nullptr ? nullptr : pGoal->TsgIKGoal::BuildStringTree(bFull);
}
