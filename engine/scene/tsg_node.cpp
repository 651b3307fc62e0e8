#include "engine/scene/tsg_node.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <limits>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_link_check.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_version.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/scene/tsg_hierarchy_walk.h"

TsgNode::TsgNode(std::int32_t iQuantity, std::int32_t iGrowBy)
    : m_aspChildren(static_cast<std::size_t>(iQuantity > 0 ? iQuantity : 0), TsgHeldPointer<TsgSpatial>(this)),
      m_iGrowBy(iGrowBy)
{
    m_bNode = true;
}

TsgNode::~TsgNode()
{
    // The children outlive this node a moment (the release of a chain frees
    // them in a loop afterwards): none names a parent that is gone.
    for (const auto& spChild : m_aspChildren) {
        if (spChild && spChild->m_pParent == this) {
            SetParentOf(spChild.Get(), nullptr);
        }
    }
}

const TsgTypeRecord* TsgNode::getTypeRecord() const { return &TsgTypeOf<TsgNode>; }

void TsgNode::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgSpatial::Load(stream, pLink);
    // A stored step past any real scene's would make the next attach ask
    // for billions of slots.
    m_iGrowBy = std::min(stream.ReadI32(), MAX_LOADED_GROW_BY);
    if (stream.GetVersion() == TsgStreamVersion(1, 0)) {
        stream.ReadI32();  // the used count of the first format, recounted when linking
    }
    for (std::int32_t i = 0; i < GetQuantity(); ++i) {
        DetachChildAt(i);
    }
    const std::int32_t iCount = stream.ReadCount(4);
    m_aspChildren.assign(static_cast<std::size_t>(iCount), TsgHeldPointer<TsgSpatial>(this));
    m_aiFreeSlots.clear();
    m_uScanFrom = 0;
    for (std::int32_t i = 0; i < iCount; ++i) {
        const std::uint32_t uChild = stream.ReadU32();
        stream.AddCountedLink<TsgSpatial>(pLink, uChild, TsgLinkRole::PART, true);
    }
}

void TsgNode::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgSpatial::ResolveLinks(stream, pLink);
    // A child that holds this node would make every pass recurse forever;
    // one linked from a second slot or node would be visited once per path,
    // exponentially often in a chain of such nodes. Child links are sole and
    // counted, so the loop check keeps at most one such link to a spatial and
    // none that closes a loop, and only this pass sets a loaded parent: a
    // child given here has none yet.
    for (std::int32_t i = 0; i < GetQuantity(); ++i) {
        if (TsgSpatial* pChild = stream.GetCountedFromMapAs<TsgSpatial>(pLink)) {
            SetChild(i, pChild);
        }
    }
}

bool TsgNode::CollectForSave(TsgStream& stream)
{
    if (!TsgSpatial::CollectForSave(stream)) {
        return false;
    }
    for (auto& spChild : m_aspChildren) {
        if (spChild) {
            stream.Collect(spChild.Get());
        }
    }
    return true;
}

void TsgNode::Save(TsgStream& stream) const
{
    TsgSpatial::Save(stream);
    stream.WriteI32(m_iGrowBy);
    stream.WriteI32(GetQuantity());
    for (const auto& spChild : m_aspChildren) {
        stream.WriteLink(spChild.Get());
    }
}

std::size_t TsgNode::GetStreamedSize() const
{
    return TsgSpatial::GetStreamedSize() + 8 + 4 * m_aspChildren.size();
}

std::size_t TsgNode::GetHeapSize() const
{
    return TsgSpatial::GetHeapSize() + (sizeof(TsgNode) - sizeof(TsgSpatial)) +
           m_aspChildren.size() * sizeof(TsgSpatial*);
}

TsgStringTreePtr TsgNode::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgNode::ExpandStringTree, this, &TsgTypeOf<TsgNode>);
    }
    // A child is listed under the node it names, as the walk enters it.
    int iChildren = 0;
    for (const auto& spChild : m_aspChildren) {
        iChildren += spChild && spChild->m_pParent == this ? 1 : 0;
    }
    auto pTree = std::make_unique<TsgStringTree>(4, 0, 1 + iChildren, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgNode>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(GetQuantity(), "quantity ="));
    pTree->SetString(2, TsgFormatInt(m_iUsed, "used ="));
    pTree->SetString(3, TsgFormatInt(m_iGrowBy, "grow by ="));
    pTree->SetChild(0, TsgSpatial::BuildStringTree(false));
    int iChild = 1;
    for (auto& spChild : m_aspChildren) {
        if (spChild && spChild->m_pParent == this) {
            pTree->SetChild(iChild++, spChild->BuildStringTree(false));
        }
    }
    return pTree;
}

TsgStringTreePtr TsgNode::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgNode>(pObject);
    return pNode == nullptr ? nullptr : pNode->TsgNode::BuildStringTree(bFull);
}

TsgObject* TsgNode::FindByName(const char* sName)
{
    TsgWalkPass pass(TsgWalkPass::FIND);
    pass.m_sName = sName;
    TsgHierarchyWalk::Run(pass, this);
    return pass.m_pFound;
}

void TsgNode::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgWalkPass pass(TsgWalkPass::COLLECT);
    pass.m_sName = sName;
    pass.m_pCollected = &aFound;
    TsgHierarchyWalk::Run(pass, this);
}

void TsgNode::UpdatePreprocessControllers(float fTime)
{
    TsgWalkPass pass(TsgWalkPass::PREPROCESS);
    pass.m_fTime = fTime;
    TsgHierarchyWalk::Run(pass, this);
}

void TsgNode::UpdatePostprocessControllers(float fTime)
{
    // This pass runs after the frame's bounds were refreshed: a child whose
    // bound it changes (a skinned mesh) has its parent's bound refreshed,
    // so culling and picks of the same frame see it.
    TsgWalkPass pass(TsgWalkPass::POSTPROCESS);
    pass.m_fTime = fTime;
    TsgHierarchyWalk::Run(pass, this);
}

void TsgNode::Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults)
{
    TsgWalkPass pass(TsgWalkPass::PICK);
    pass.m_vOrigin = vOrigin;
    pass.m_vDirection = vDirection;
    pass.m_pPicks = &aResults;
    TsgHierarchyWalk::Run(pass, this);
}

void TsgNode::Draw(TsgRenderer* pRenderer)
{
    if (pRenderer == nullptr) {
        return;
    }
    TsgWalkPass pass(TsgWalkPass::DRAW);
    pass.m_pRenderer = pRenderer;
    TsgHierarchyWalk::Run(pass, this);
}

void TsgNode::UpdateWorldTransform(float fTime)
{
    TsgWalkPass pass(TsgWalkPass::UPDATE);
    pass.m_fTime = fTime;
    TsgHierarchyWalk::Run(pass, this);
}

void TsgNode::PlaceInWorld()
{
    TsgWalkPass pass(TsgWalkPass::PLACE);
    TsgHierarchyWalk::Run(pass, this);
}

void TsgNode::UpdateRenderStates(TsgRenderStateStacks& stacks)
{
    TsgWalkPass pass(TsgWalkPass::STATES);
    pass.m_pStacks = &stacks;
    pass.m_bRootStates = false;
    TsgHierarchyWalk::Run(pass, this);
}

void TsgNode::PassOn(const TsgWalkPass&, TsgWalkList& list)
{
    for (const auto& spChild : m_aspChildren) {
        list.Child(spChild.Get());
    }
}

void TsgNode::UpdateOwn(float fTime) { TsgSpatial::UpdateWorldTransform(fTime); }

void TsgNode::FinishUpdate(float) { PlaceAttached(); }

void TsgNode::DrawOwn(TsgRenderer*) {}

TsgObject* TsgNode::FindInLinked(const char*) { return nullptr; }

void TsgNode::CollectInLinked(const char*, std::vector<TsgObject*>&) {}

void TsgNode::RefreshWorldBound()
{
    bool bFirst = true;
    TsgSphere kBound;
    for (const auto& spChild : m_aspChildren) {
        if (!spChild) {
            continue;
        }
        if (bFirst) {
            kBound = spChild->GetWorldBound();
            bFirst = false;
        } else {
            sphereMerge(spChild->GetWorldBound(), kBound);
        }
    }
    if (!bFirst) {
        m_kWorldBound = kBound;
    }
}

TsgSmartPointer<TsgSpatial> TsgNode::GetChild(std::int32_t iIndex) const
{
    if (iIndex < 0 || iIndex >= GetQuantity()) {
        return {};
    }
    return m_aspChildren[static_cast<std::size_t>(iIndex)];
}

std::size_t TsgNode::GrownSize(std::int32_t iIndex) const
{
    // Grows to at least index + 1, whatever the step says.
    const std::int64_t iStep = m_iGrowBy > 0 ? m_iGrowBy : 1;
    const std::int64_t iSize = static_cast<std::int64_t>(iIndex) + iStep;
    if (iIndex < 0 || iSize > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::size_t>(iSize);
}

bool TsgNode::WouldCloseLoop(const TsgSpatial* pChild) { return TsgWouldCloseLoop(this, pChild); }

void TsgNode::SlotEmptied(std::size_t uSlot)
{
    if (uSlot < m_uScanFrom) {
        m_aiFreeSlots.push_back(static_cast<std::int32_t>(uSlot));
        std::push_heap(m_aiFreeSlots.begin(), m_aiFreeSlots.end(), std::greater<>());
    }
}

std::size_t TsgNode::FirstEmptySlot()
{
    // Slots below the scan mark that are empty are on the heap (with some
    // since filled, dropped here); above it, the scan goes on from where it
    // stopped, so each slot is passed once however many attaches follow.
    while (!m_aiFreeSlots.empty()) {
        const auto uSlot = static_cast<std::size_t>(m_aiFreeSlots.front());
        std::pop_heap(m_aiFreeSlots.begin(), m_aiFreeSlots.end(), std::greater<>());
        m_aiFreeSlots.pop_back();
        if (uSlot < m_aspChildren.size() && !m_aspChildren[uSlot]) {
            return uSlot;
        }
    }
    while (m_uScanFrom < m_aspChildren.size() && m_aspChildren[m_uScanFrom]) {
        ++m_uScanFrom;
    }
    return m_uScanFrom;
}

bool TsgNode::MayList(const TsgSpatial* pChild) { return !IsListed(pChild) && !WouldCloseLoop(pChild); }

std::int32_t TsgNode::AttachChild(TsgSpatial* pChild)
{
    if (pChild == nullptr || !MayList(pChild)) {
        return -1;
    }
    const std::size_t uSlot = FirstEmptySlot();
    if (uSlot == m_aspChildren.size()) {
        const std::size_t uSize = GrownSize(GetQuantity());
        if (uSize == 0) {
            return -1;
        }
        m_aspChildren.resize(uSize, TsgHeldPointer<TsgSpatial>(this));
    }
    if (uSlot >= m_uScanFrom) {
        m_uScanFrom = uSlot + 1;
    }
    SetParentOf(pChild, this);
    ++m_iUsed;
    m_aspChildren[uSlot] = pChild;
    return static_cast<std::int32_t>(uSlot);
}

TsgSmartPointer<TsgSpatial> TsgNode::SetChild(std::int32_t iIndex, TsgSpatial* pChild)
{
    if (iIndex < 0) {
        return {};
    }
    if (iIndex < GetQuantity() && m_aspChildren[static_cast<std::size_t>(iIndex)] == pChild) {
        return pChild;
    }
    if (pChild != nullptr && !MayList(pChild)) {
        return {};
    }
    if (iIndex < GetQuantity()) {
        auto& spSlot = m_aspChildren[static_cast<std::size_t>(iIndex)];
        TsgSmartPointer<TsgSpatial> spPrevious = spSlot;
        if (spPrevious) {
            LetGo(spPrevious.Get());
            --m_iUsed;
            if (pChild == nullptr) {
                SlotEmptied(static_cast<std::size_t>(iIndex));
            }
        }
        if (pChild != nullptr) {
            SetParentOf(pChild, this);
            ++m_iUsed;
        }
        spSlot = pChild;
        return spPrevious;
    }
    if (pChild == nullptr) {
        return {};
    }
    const std::size_t uSize = GrownSize(iIndex);
    if (uSize == 0) {
        return {};
    }
    SetParentOf(pChild, this);
    m_aspChildren.resize(uSize, TsgHeldPointer<TsgSpatial>(this));
    m_aspChildren[static_cast<std::size_t>(iIndex)] = pChild;
    ++m_iUsed;
    return {};
}

std::int32_t TsgNode::DetachChild(TsgSpatial* pChild)
{
    if (pChild == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < m_aspChildren.size(); ++i) {
        if (m_aspChildren[i] == pChild) {
            DetachChildAt(static_cast<std::int32_t>(i));
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

TsgSmartPointer<TsgSpatial> TsgNode::DetachChildAt(std::int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= GetQuantity()) {
        return {};
    }
    auto& spSlot = m_aspChildren[static_cast<std::size_t>(iIndex)];
    if (!spSlot) {
        return {};
    }
    TsgSmartPointer<TsgSpatial> spChild = spSlot;
    spSlot.Reset();
    LetGo(spChild.Get());
    --m_iUsed;
    SlotEmptied(static_cast<std::size_t>(iIndex));
    return spChild;
}
