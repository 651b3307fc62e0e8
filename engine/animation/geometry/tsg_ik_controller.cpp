/*
 * Solves inverse kinematics by moving one joint axis at a time against a shared set of goals.
 * Update refreshes the chain, measures the goal error, limits the number of joint visits to a work
 * budget, and passes the error from visit to visit. The joint list's order is the solving order,
 * and its entries may be null or lack an object, so each walk over it checks for that. For
 * streaming, Load, ResolveLinks and Save must agree on one order: base class, joints, goals.
 */
#include "engine/animation/geometry/tsg_ik_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_link_check.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/scene/tsg_node.h"
#include "platform/debug_output.h"

TsgIKController::TsgIKController() = default;

TsgIKController::TsgIKController(JointList aspJoints, GoalList aspGoals, std::int32_t iIterations, std::int32_t iOrder)
    : m_iIterations(iIterations), m_iOrder(iOrder)
{
    // A new controller has no holder: nothing it lists can close a loop.
    for (const auto& spJoint : aspJoints) {
        // The slot is made with this controller as its holder before the pointer goes in. Unlike
        // AddJoint, the constructor keeps null entries.
        m_aspJoints.emplace_back(this);
        m_aspJoints.back() = spJoint;
    }
    for (const auto& spGoal : aspGoals) {
        m_aspGoals.emplace_back(this);
        m_aspGoals.back() = spGoal;
    }
}

// Refuses null and whatever TsgMayHold turns down, leaving the list as it was. Duplicates are not
// looked for, so a joint added twice is visited twice per pass.
bool TsgIKController::AddJoint(TsgIKJoint* pJoint)
{
    if (pJoint == nullptr || !TsgMayHold(this, pJoint, false)) {
        return false;
    }
    m_aspJoints.emplace_back(this);
    m_aspJoints.back() = pJoint;
    return true;
}

bool TsgIKController::AddGoal(TsgIKGoal* pGoal)
{
    if (pGoal == nullptr || !TsgMayHold(this, pGoal, false)) {
        return false;
    }
    m_aspGoals.emplace_back(this);
    m_aspGoals.back() = pGoal;
    return true;
}

void TsgIKController::ClearJointsAndGoals()
{
    m_aspJoints.clear();
    m_aspGoals.clear();
}

const TsgTypeRecord* TsgIKController::getTypeRecord() const { return &TsgTypeOf<TsgIKController>; }

// Sums the squared distances of the complete goals. Null and incomplete goals add nothing, so
// without a complete goal the error is 0.
float TsgIKController::GoalError() const
{
    float fError = 0.0f;
    for (const auto& spGoal : m_aspGoals) {
        if (spGoal && spGoal->IsComplete()) {
            fError += spGoal->SquaredDistance();
        }
    }
    return fError;
}

void TsgIKController::VisitJoint(TsgIKJoint& joint, float& fBest)
{
    if (joint.GetObject() == nullptr) {
        return;
    }
    // Translations are tried before rotations, axis by axis. The subtree is refreshed after each
    // successful try so that the next axis is judged on current positions.
    for (int k = 0; k < 3; ++k) {
        if (joint.m_abAllowTranslation[k] && joint.TryTranslate(k, m_aspGoals, fBest)) {
            joint.RefreshSubtree();
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (joint.m_abAllowRotation[k] && joint.TryRotate(k, m_aspGoals, fBest)) {
            joint.RefreshSubtree();
        }
    }
}

// Refreshes only joints with no other joint above them, since their subtrees contain the rest, and
// returns the summed results of those refreshes as a cost measure for GetVisitsWithin.
// m_kUnderJoint starts with the joints' own objects and gains nodes found below one; m_kFree
// collects nodes with no joint above.
std::int64_t TsgIKController::RefreshChain()
{
    m_kUnderJoint.Clear();
    m_kFree.Clear();
    for (const auto& spJoint : m_aspJoints) {
        m_kUnderJoint.Insert(spJoint ? spJoint->GetObject() : nullptr);
    }
    std::int64_t iRefreshed = 0;
    for (const auto& spJoint : m_aspJoints) {
        TsgSpatial* pSpatial = spJoint ? spJoint->GetObject() : nullptr;
        if (pSpatial == nullptr) {
            continue;
        }
        // Up to a joint or the root; what a walk has seen is not walked
        // again, so all walks together are linear in the scene.
        m_apPath.clear();
        const TsgSpatial* p = nullptr;
        for (const TsgSpatial* pUp : TsgChainLinks<const TsgSpatial, TsgParentLink>(pSpatial->GetParent(), {})) {
            if (m_kUnderJoint.Contains(pUp) || m_kFree.Contains(pUp)) {
                p = pUp;
                break;
            }
            m_apPath.push_back(pUp);
        }
        // A null p means the walk reached the root. A topmost joint ends up in both sets, so
        // m_kUnderJoint decides. For joint A over node x over joint B, B's walk passes x and stops
        // at A: x is marked as under a joint and B is not refreshed by itself.
        const bool bTop = p == nullptr || !m_kUnderJoint.Contains(p);
        for (const TsgSpatial* pOnPath : m_apPath) {
            (bTop ? m_kFree : m_kUnderJoint).Insert(pOnPath);
        }
        // The joints named twice by a list made in code are refreshed once.
        if (bTop && m_kFree.Insert(pSpatial)) {
            iRefreshed += spJoint->RefreshSubtree();
        }
    }
    return iRefreshed;
}

std::int64_t TsgIKController::GetVisitsWithin(std::int64_t iJoints, std::int64_t iRefreshed) const
{
    const std::int64_t iWanted = iJoints * m_iIterations;
    // One visit is charged for every goal plus the refreshed amount. The minimum of 1 keeps the
    // divisor above zero even without goals.
    const std::int64_t iPerVisit =
        static_cast<std::int64_t>(m_aspGoals.size()) + std::max<std::int64_t>(iRefreshed, 1);
    const std::int64_t iFit = std::max<std::int64_t>(1, MAX_WORK / iPerVisit);
    // Also catches zero joints, where iWanted is 0, before the division by iJoints below.
    if (iFit >= iWanted) {
        return iWanted;
    }
    // Rounds down to whole passes if at least one fits, so that joints get equal turns. With 10
    // joints and 5 iterations, a fit of 25 gives 20 visits, while a fit of 7 stays 7 and becomes a
    // partial pass.
    return iFit >= iJoints ? iFit / iJoints * iJoints : iFit;
}

bool TsgIKController::Update(float /*fTime*/)
{
    if (!m_bActive) {
        return false;
    }
    std::int64_t iJoints = 0;
    for (const auto& spJoint : m_aspJoints) {
        iJoints += spJoint && spJoint->GetObject() != nullptr ? 1 : 0;
    }
    // RefreshChain has to run before GoalError below, so that the starting error is measured on
    // refreshed positions.
    const std::int64_t iVisits = GetVisitsWithin(iJoints, RefreshChain());
    // The flag is never cleared here, so the message appears once per controller and not on every
    // update.
    if (iVisits < iJoints * m_iIterations && !m_bWorkWarned) {
        m_bWorkWarned = true;
        char sText[320];
        std::snprintf(sText, sizeof(sText),
                      "TsgIKController %s: %d iterations over %d joints and %d goals are more than one update may "
                      "do; solving with %lld joint visits an update.\n",
                      GetName() != nullptr ? GetName() : "?", static_cast<int>(m_iIterations),
                      static_cast<int>(m_aspJoints.size()), static_cast<int>(m_aspGoals.size()),
                      static_cast<long long>(iVisits));
        OutputDebugStringA(sText);
    }
    // Whole passes start at the order's first joint; a part of a pass goes
    // on where the last update stopped.
    if (iVisits >= iJoints) {
        m_iNextVisit = 0;
    }
    float fBest = GoalError();
    const std::int64_t iEntries = static_cast<std::int64_t>(m_aspJoints.size());
    std::int64_t iLeft = iVisits;
    // Steps over all entries, but only those with an object use up iLeft. The loop ends because
    // iVisits is above 0 only if at least one such entry exists, which also keeps iEntries from
    // being 0 in the modulo. The modulo brings an old m_iNextVisit back into range after the list
    // has shrunk.
    for (std::int64_t v = m_iNextVisit; iLeft > 0; ++v) {
        const std::int64_t n = v % iEntries;
        // Any order other than ROOT_TO_END runs backwards: with 3 entries, n = 0 picks index 2.
        const std::int64_t i = m_iOrder == ROOT_TO_END ? n : iEntries - 1 - n;
        TsgIKJoint* pJoint = m_aspJoints[static_cast<std::size_t>(i)].Get();
        if (pJoint != nullptr && pJoint->GetObject() != nullptr) {
            VisitJoint(*pJoint, fBest);
            --iLeft;
        }
        // With 10 usable joints and 7 visits, one update covers n = 0 to 6 and the next starts at
        // 7 and wraps round to 3.
        if (iVisits < iJoints) {
            m_iNextVisit = (n + 1) % iEntries;
        }
    }
    return false;
}

void TsgIKController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgController::Load(stream, pLink);
    const std::int32_t iJoints = stream.ReadCount(4);
    const std::int32_t iGoals = stream.ReadCount(4);
    m_iIterations = stream.ReadI32();
    m_iOrder = stream.ReadI32();
    if (stream.HasError()) {
        return;
    }
    // Added in 64 bits so that two large counts cannot overflow. Comparing with the bytes left
    // before allocating stops a damaged count from requesting huge arrays.
    const std::int64_t iLinkBytes = 4 * (static_cast<std::int64_t>(iJoints) + iGoals);
    if (iLinkBytes > stream.GetBytesLeft() || m_iIterations < 0 || m_iIterations > MAX_ITERATIONS) {
        stream.SetError();
        return;
    }
    // A joint named twice would be solved twice per pass for nothing.
    std::vector<std::uint32_t> auJoints(static_cast<std::size_t>(iJoints));
    for (std::uint32_t& u : auJoints) {
        u = stream.ReadU32();
    }
    // Sorting a copy puts equal links side by side while auJoints keeps the file's order, which is
    // the solving order. Link 0 may repeat.
    std::vector<std::uint32_t> auSorted = auJoints;
    std::sort(auSorted.begin(), auSorted.end());
    for (std::size_t i = 1; i < auSorted.size(); ++i) {
        if (auSorted[i] != 0 && auSorted[i] == auSorted[i - 1]) {
            stream.SetError();
            return;
        }
    }
    // Creates the slots now, with this controller as holder; ResolveLinks fills them later and
    // relies on these sizes.
    m_aspJoints.assign(static_cast<std::size_t>(iJoints), TsgHeldPointer<TsgIKJoint>(this));
    m_aspGoals.assign(static_cast<std::size_t>(iGoals), TsgHeldPointer<TsgIKGoal>(this));
    for (const std::uint32_t u : auJoints) {
        stream.AddCountedLink<TsgIKJoint>(pLink, u, TsgLinkRole::ONWARD);
    }
    for (std::int32_t i = 0; i < iGoals; ++i) {
        stream.AddCountedLink<TsgIKGoal>(pLink, stream.ReadU32(), TsgLinkRole::ONWARD);
    }
}

// Takes the links back in the order Load added them. Swapping the two loops would give joints the
// goals' links.
void TsgIKController::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgController::ResolveLinks(stream, pLink);
    for (auto& spJoint : m_aspJoints) {
        spJoint = stream.GetCountedFromMapAs<TsgIKJoint>(pLink);
    }
    for (auto& spGoal : m_aspGoals) {
        spGoal = stream.GetCountedFromMapAs<TsgIKGoal>(pLink);
    }
}

bool TsgIKController::CollectForSave(TsgStream& stream)
{
    if (!TsgController::CollectForSave(stream)) {
        return false;
    }
    for (const auto& spJoint : m_aspJoints) {
        if (spJoint) {
            stream.Collect(spJoint.Get());
        }
    }
    for (const auto& spGoal : m_aspGoals) {
        if (spGoal) {
            stream.Collect(spGoal.Get());
        }
    }
    return true;
}

void TsgIKController::Save(TsgStream& stream) const
{
    TsgController::Save(stream);
    stream.WriteI32(static_cast<std::int32_t>(m_aspJoints.size()));
    stream.WriteI32(static_cast<std::int32_t>(m_aspGoals.size()));
    stream.WriteI32(m_iIterations);
    stream.WriteI32(m_iOrder);
    // Null entries are written too, because the counts above include them and Load reads one link
    // per entry.
    for (const auto& spJoint : m_aspJoints) {
        stream.WriteLink(spJoint.Get());
    }
    for (const auto& spGoal : m_aspGoals) {
        stream.WriteLink(spGoal.Get());
    }
}

std::size_t TsgIKController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(*this) + sizeof(TsgIKJoint*) * m_aspJoints.size() + sizeof(TsgIKGoal*) * m_aspGoals.size() +
           (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

std::size_t TsgIKController::GetStreamedSize() const
{
    // 16 covers the four 32-bit values and each link takes 4 bytes: 3 joints and 2 goals add 16 +
    // 20 = 36. Keep this in step with Save.
    return TsgController::GetStreamedSize() + 16 + 4 * (m_aspJoints.size() + m_aspGoals.size());
}

TsgStringTreePtr TsgIKController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        // The short form passes ExpandStringTree along, so the details can be built on request.
        return std::make_unique<TsgStringTree>(&TsgIKController::ExpandStringTree, this, &TsgTypeOf<TsgIKController>);
    }
    // Load does not check the order value, so its line, and the string slot for it, exist only for
    // the two named values.
    const bool bNamedOrder = m_iOrder == END_TO_ROOT || m_iOrder == ROOT_TO_END;
    auto pTree = std::make_unique<TsgStringTree>(bNamedOrder ? 5 : 4, 0, 3, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgIKController>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(static_cast<int>(m_aspJoints.size()), "joint quantity ="));
    pTree->SetString(2, TsgFormatInt(static_cast<int>(m_aspGoals.size()), "goal quantity ="));
    pTree->SetString(3, TsgFormatInt(m_iIterations, "iterations ="));
    if (bNamedOrder) {
        pTree->SetString(4, TsgCopyString(m_iOrder == END_TO_ROOT ? "order = END_TO_ROOT" : "order = ROOT_TO_END"));
    }
    pTree->SetChild(0, TsgController::BuildStringTree(false));
    auto list = [](const char* sTitle, auto& aspEntries) {
        // Null entries are counted out first, so the number of child slots matches the children
        // set below.
        int iCount = 0;
        for (const auto& sp : aspEntries) {
            iCount += sp ? 1 : 0;
        }
        auto pList = std::make_unique<TsgStringTree>(1, 0, iCount, 0);
        pList->SetString(0, TsgCopyString(sTitle));
        int i = 0;
        for (const auto& sp : aspEntries) {
            if (sp) {
                pList->SetChild(i++, sp->BuildStringTree(false));
            }
        }
        return pList;
    };
    pTree->SetChild(1, list("joints", m_aspJoints));
    pTree->SetChild(2, list("goals", m_aspGoals));
    return pTree;
}

TsgStringTreePtr TsgIKController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgIKController>(pObject);
    // The qualified call bypasses virtual dispatch, so an object of a derived class expands as
    // this class's part and not as its own full tree again. An object of another type gives null.
    return pController == nullptr ? nullptr : pController->TsgIKController::BuildStringTree(bFull);
}
