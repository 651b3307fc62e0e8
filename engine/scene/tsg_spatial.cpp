/*
 * Implements what a scene object has with or without children: its local and world placement, its
 * render states and effects, streaming, and the entry points for update and draw. An update runs
 * the controllers first, then composes the world placement from the parent's, and only then
 * refreshes bounds, going up. Drawing goes through DrawIfVisible, which sends nodes to their own
 * Draw and other spatials to the hierarchy walk. Render states gather on stacks from the root
 * down, so the ancestors' states lie under the spatial's own. World values are never streamed, so
 * a loaded spatial needs an update before they mean anything.
 */
#include "engine/scene/tsg_spatial.h"

#include <cfloat>
#include <cstring>

#include "engine/math/tsg_affine_decomposition.h"
#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/core/tsg_link_check.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_hierarchy_walk.h"
#include "engine/scene/tsg_node.h"

namespace {

void runControllers(TsgObject* pObject, std::int32_t iMode, float fTime) { TsgRunControllers(pObject, fTime, iMode); }

// A spatial and its ancestors, each once even where parents come round.
TsgChainLinks<TsgSpatial, TsgParentLink> upToRoot(TsgSpatial* pSpatial) { return {pSpatial, TsgParentLink{}}; }

// The spatial and its ancestors, root first.
std::vector<TsgSpatial*> pathFromRoot(TsgSpatial* pSpatial)
{
    // The chain can only be followed upwards, so it is gathered child first and then reversed. The
    // spatial itself is the last entry, and the path is never empty for a spatial that exists.
    std::vector<TsgSpatial*> aPath;
    for (TsgSpatial* p : upToRoot(pSpatial)) {
        aPath.push_back(p);
    }
    return {aPath.rbegin(), aPath.rend()};
}

}  // namespace

TsgSpatial::PickRecord::~PickRecord() = default;

// The last update time stays at FLT_MAX until UpdateForTime first runs. The fields are registered
// by the address of the members, so the ids here and the members' types belong together.
TsgSpatial::TsgSpatial() : m_fLastUpdateTime(FLT_MAX)
{
    InsertField(1025, &m_vLocalTranslate);
    InsertField(1026, &m_qLocalRotate);
    InsertField(1027, &m_vLocalScale);
    InsertField(1028, &m_qLocalScaleRotate);
    InsertField(1029, &m_uVisible);
}

TsgSpatial::~TsgSpatial()
{
    // Effects kept alive elsewhere must not point at a spatial that is gone.
    for (TsgEffectState* p : TsgLinksFrom(m_spFirstEffect.Get())) {
        if (p->GetTargetObject() == this) {
            p->SetTarget(nullptr);
        }
    }
    m_spFirstEffect.Reset();
    RemoveAllRenderStates();
}

const TsgTypeRecord* TsgSpatial::getTypeRecord() const { return &TsgTypeOf<TsgSpatial>; }

// The read order is the file format: it must match Save field by field, and GetStreamedSize must
// count the same bytes. The links are only noted here and become pointers in ResolveLinks.
void TsgSpatial::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    m_qLocalRotate = TsgReadQuaternion(stream);
    m_vLocalTranslate = TsgReadVector3f(stream);
    m_vLocalScale = TsgReadVector3f(stream);
    m_qLocalScaleRotate = TsgReadQuaternion(stream);
    m_uVisible = TsgReadFlag(stream);
    m_qOffsetRotate = TsgReadQuaternion(stream);
    m_vOffsetTranslate = TsgReadVector3f(stream);
    m_vOffsetScale = TsgReadVector3f(stream);
    m_qOffsetScaleRotate = TsgReadQuaternion(stream);
    stream.AddCountedLink<TsgEffectState>(pLink, stream.ReadU32(), TsgLinkRole::PART, true);
    // Loading replaces the list; entries left from before would otherwise take links meant for the
    // new ones.
    RemoveAllRenderStates();
    // The count is checked against the bytes left before any entry exists.
    const std::int32_t iCount = stream.ReadCount(4);
    for (std::int32_t i = 0; i < iCount; ++i) {
        stream.AddCountedLink<TsgRenderState>(pLink, stream.ReadU32(), TsgLinkRole::PART);
        // The entries are empty placeholders, so adding them at the front loses no order:
        // ResolveLinks fills them from front to back with the links in file order.
        m_aspRenderStates.emplace_front(this);
    }
}

void TsgSpatial::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    // One holder per effect chain, as for controllers: a chain linked from
    // two places would take the target of whichever resolved last.
    m_spFirstEffect = stream.GetCountedFromMapAs<TsgEffectState>(pLink);
    // The holder of a chain is its effects' target, whichever of the
    // chain's links resolve first.
    if (m_spFirstEffect) {
        m_spFirstEffect->SetTarget(this);
        m_spFirstEffect->ShareTargetAlongChain();
    }
    // The effect link was added before the state links, so it must be taken first. A link that
    // resolves to nothing leaves an empty entry in the list, which is why the loops over the
    // states test each one.
    for (auto& spState : m_aspRenderStates) {
        spState = stream.GetCountedFromMapAs<TsgRenderState>(pLink);
    }
}

bool TsgSpatial::CollectForSave(TsgStream& stream)
{
    // A false from the base stops the call before the effects and states are handed on.
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    if (m_spFirstEffect) {
        stream.Collect(m_spFirstEffect.Get());
    }
    for (auto& spState : m_aspRenderStates) {
        if (spState) {
            stream.Collect(spState.Get());
        }
    }
    return true;
}

void TsgSpatial::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    TsgWriteQuaternion(stream, m_qLocalRotate);
    TsgWriteVector3f(stream, m_vLocalTranslate);
    TsgWriteVector3f(stream, m_vLocalScale);
    TsgWriteQuaternion(stream, m_qLocalScaleRotate);
    stream.WriteU8(m_uVisible != 0 ? 1 : 0);
    TsgWriteQuaternion(stream, m_qOffsetRotate);
    TsgWriteVector3f(stream, m_vOffsetTranslate);
    TsgWriteVector3f(stream, m_vOffsetScale);
    TsgWriteQuaternion(stream, m_qOffsetScaleRotate);
    stream.WriteLink(m_spFirstEffect.Get());
    // The count includes empty entries, and the loop below writes a link for each of them too, so
    // the count and the links that follow agree.
    stream.WriteI32(static_cast<std::int32_t>(GetRenderStateCount()));
    for (const auto& spState : m_aspRenderStates) {
        stream.WriteLink(spState.Get());
    }
}

std::size_t TsgSpatial::GetStreamedSize() const
{
    // The 121 bytes are four quaternions (64), four vectors (48), the visible flag (1), the effect
    // link (4) and the state count (4). With two render states the spatial adds 121 + 8 = 129.
    return TsgObject::GetStreamedSize() + 121 + 4 * GetRenderStateCount();
}

std::size_t TsgSpatial::GetHeapSize() const
{
    const char* sName = GetName();
    // Starts from the full sizeof(TsgSpatial), which already contains the base part, so the base's
    // heap size is not added. The extra byte is the name's terminator.
    return sizeof(TsgSpatial) + GetRenderStateCount() * (sizeof(void*) + sizeof(TsgSmartPointer<TsgRenderState>)) +
           (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgSpatial::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgSpatial::ExpandStringTree, this, &TsgTypeOf<TsgSpatial>);
    }
    // Only entries that hold a state are counted, since the list built below sets a child for
    // those alone; GetRenderStateCount would leave unset slots.
    int iStates = 0;
    for (const auto& spState : m_aspRenderStates) {
        iStates += spState ? 1 : 0;
    }
    int iEffects = 0;
    for ([[maybe_unused]] TsgEffectState* p : TsgLinksFrom(m_spFirstEffect.Get())) {
        ++iEffects;
    }
    // Children are the base part, then the effect list and the state list, each only if it has
    // something to show. With two states and no effects there are 2 children, and the states take
    // index 1.
    auto pTree = std::make_unique<TsgStringTree>(12, 0, 1 + (iEffects > 0 ? 1 : 0) + (iStates > 0 ? 1 : 0), 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgSpatial>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatVector3f(m_vLocalTranslate, "local translate ="));
    pTree->SetString(2, TsgFormatQuaternion(m_qLocalRotate, "local rotate ="));
    pTree->SetString(3, TsgFormatVector3f(m_vLocalScale, "local scale ="));
    pTree->SetString(4, TsgFormatQuaternion(m_qLocalScaleRotate, "local scale rotation ="));
    pTree->SetString(5, TsgFormatVector3f(m_vOffsetTranslate, "offset translate ="));
    pTree->SetString(6, TsgFormatQuaternion(m_qOffsetRotate, "offset rotate ="));
    pTree->SetString(7, TsgFormatVector3f(m_vOffsetScale, "offset scale ="));
    pTree->SetString(8, TsgFormatQuaternion(m_qOffsetScaleRotate, "offset scale rotation ="));
    pTree->SetString(9, TsgFormatSphere(m_kWorldBound.m_vCenter, m_kWorldBound.m_fRadius, "node bound ="));
    pTree->SetString(10, TsgFormatBool(m_uForceCull != 0, "force cull ="));
    pTree->SetString(11, TsgFormatBool(m_uVisible != 0, "visible ="));
    int iChild = 0;
    pTree->SetChild(iChild++, TsgObject::BuildStringTree(false));
    if (iEffects > 0) {
        auto pList = std::make_unique<TsgStringTree>(1, 0, iEffects, 0);
        pList->SetString(0, TsgCopyString("Effect States"));
        int i = 0;
        for (TsgEffectState* p : TsgLinksFrom(m_spFirstEffect.Get())) {
            pList->SetChild(i++, p->BuildStringTree(false));
        }
        pTree->SetChild(iChild++, std::move(pList));
    }
    if (iStates > 0) {
        auto pList = std::make_unique<TsgStringTree>(1, 0, iStates, 0);
        pList->SetString(0, TsgCopyString("Render States"));
        int i = 0;
        for (const auto& spState : m_aspRenderStates) {
            if (spState) {
                pList->SetChild(i++, spState->BuildStringTree(false));
            }
        }
        pTree->SetChild(iChild++, std::move(pList));
    }
    return pTree;
}

TsgStringTreePtr TsgSpatial::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pSpatial = TsgObject::CastTo<TsgSpatial>(pObject);
    // The qualified call keeps to the spatial's part of the tree. A virtual call would build the
    // tree of the derived class again, inside its own entry for the spatial part.
    return pSpatial == nullptr ? nullptr : pSpatial->TsgSpatial::BuildStringTree(bFull);
}

int TsgSpatial::BindToHost(TsgHostContext*)
{
    for (TsgEffectState* p : TsgEffectChain::Visits(m_spFirstEffect.Get())) {
        p->Prepare();
    }
    return 0;
}

// The object itself is tried before its render states, and the first match in list order wins.
// Effects are not searched at this level.
TsgObject* TsgSpatial::FindByName(const char* sName)
{
    if (TsgObject* pFound = TsgObject::FindByName(sName)) {
        return pFound;
    }
    for (auto& spState : m_aspRenderStates) {
        if (spState) {
            if (TsgObject* pFound = spState->FindByName(sName)) {
                return pFound;
            }
        }
    }
    return nullptr;
}

void TsgSpatial::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgObject::CollectNamed(sName, aFound);
    for (auto& spState : m_aspRenderStates) {
        if (spState) {
            spState->CollectByName(sName, aFound);
        }
    }
}

void TsgSpatial::UpdatePreprocessControllers(float fTime) { runControllers(this, TsgController::PREPROCESS, fTime); }

void TsgSpatial::UpdatePostprocessControllers(float fTime) { runControllers(this, TsgController::POSTPROCESS, fTime); }

// Leaves the array as it is: a spatial has no geometry at this level to hit.
void TsgSpatial::Pick(const TsgVector3f&, const TsgVector3f&, PickArray&) {}

void TsgSpatial::DrawEffects(TsgRenderer* pRenderer)
{
    for (TsgEffectState* p : TsgEffectChain::Visits(m_spFirstEffect.Get())) {
        p->drawEffect(pRenderer);
    }
}

void TsgSpatial::UpdateWorldTransform(float fTime)
{
    const TsgPassHold keep(this);
    // Must come before PlaceSelf: a transform controller may change the local values, and placing
    // first would show them one update late.
    UpdateForTime(fTime);
    PlaceSelf();
}

// Recomputes the world placement from the current local values without running controllers or
// touching the last update time.
void TsgSpatial::PlaceInWorld() { PlaceSelf(); }

// Reads the parent's world values as they stand, so parents must be placed before their children.
// The full matrix has to be set before the offset matrix, which is built on it.
void TsgSpatial::PlaceSelf()
{
    const TsgMatrix4f mLocal = ComposeTransform(m_vLocalTranslate, m_qLocalRotate, m_vLocalScale, m_qLocalScaleRotate);
    m_mWorld = m_pParent != nullptr ? m_pParent->m_mWorld * mLocal : mLocal;
    ComputeWorldTriple();
    UpdateOffsetMatrix();
    // The decomposed parts belong to the old matrix; clearing the flag makes the next
    // DecomposeWorldMatrix work them out again.
    m_uDerivedValid = 0;
}

void TsgSpatial::UpdateForTime(float fTime)
{
    m_fLastUpdateTime = fTime;
    for (auto& spState : m_aspRenderStates) {
        if (spState) {
            spState->UpdateForTime(fTime);
        }
    }
    for (TsgEffectState* p : TsgEffectChain::Visits(m_spFirstEffect.Get())) {
        p->UpdateForTime(fTime);
    }
    // Runs after the states and effects have been updated, and passes only the transform mode; the
    // preprocess and postprocess controllers have their own calls above.
    runControllers(this, TsgController::TRANSFORM, fTime);
}

void TsgSpatial::DecomposeWorldMatrix()
{
    // Decomposing is costly, so the result is kept until PlaceSelf clears the flag. Code that
    // writes m_mWorld by another route must clear it too, or the derived parts go stale.
    if (m_uDerivedValid != 0) {
        return;
    }
    TsgDecomposition parts;
    decomposeAffine(m_mWorld, parts);
    const TsgDecompQuat& q = parts.m_qRotation;
    const TsgDecompQuat& u = parts.m_qStretchRotation;
    // The decomposition keeps its scalar part last; both quaternions come
    // over with that part negated.
    m_vDerivedTranslate = {parts.m_qTranslation.x, parts.m_qTranslation.y, parts.m_qTranslation.z};
    m_mDerivedRotate = TsgQuaternionf(-q.w, q.x, q.y, q.z).ToRotationMatrix();
    m_vDerivedScale = {parts.m_qStretch.x, parts.m_qStretch.y, parts.m_qStretch.z};
    m_qDerivedScaleRotate = TsgQuaternionf(-u.w, u.x, u.y, u.z);
    m_uDerivedValid = 1;
}

// Keeps a second form of the placement beside m_mWorld: a rotation, a translation and one uniform
// scale. Uneven scale cannot be held in a single number, so the largest component stands for it
// and the scale rotation plays no part. The two forms therefore differ when the scale is uneven.
void TsgSpatial::ComputeWorldTriple()
{
    const TsgMatrix3f mLocalRotate = m_qLocalRotate.ToRotationMatrix();
    const float fLocalScale = LargestComponent(m_vLocalScale);
    if (m_pParent != nullptr) {
        const TsgSpatial& parent = *m_pParent;
        m_mWorldRotate = parent.m_mWorldRotate * mLocalRotate;
        // With an unrotated parent at (5,0,0) of world scale 2, a local translation of (1,0,0)
        // gives (7,0,0).
        m_vWorldTranslate = parent.m_vWorldTranslate + parent.m_fWorldScale * (parent.m_mWorldRotate * m_vLocalTranslate);
        // A local scale of (1,3,2) counts as 3, so under a parent of world scale 2 the result is
        // 6.
        m_fWorldScale = parent.m_fWorldScale * fLocalScale;
    } else {
        m_mWorldRotate = mLocalRotate;
        m_vWorldTranslate = m_vLocalTranslate;
        m_fWorldScale = fLocalScale;
    }
}

// The offset acts in the spatial's own space, since it stands to the right of the world matrix.
// Children build on m_mWorld, not on this matrix, so they do not inherit the offset.
void TsgSpatial::UpdateOffsetMatrix()
{
    m_mOffsetWorld =
        m_mWorld * ComposeTransform(m_vOffsetTranslate, m_qOffsetRotate, m_vOffsetScale, m_qOffsetScaleRotate);
}

TsgMatrix4f TsgSpatial::ComposeTransform(const TsgVector3f& vTranslate, const TsgQuaternionf& qRotate,
                                         const TsgVector3f& vScale, const TsgQuaternionf& qScaleRotate)
{
    TsgMatrix4f mRotate;
    mRotate.FromMatrix3(qRotate.ToRotationMatrix());
    TsgMatrix4f m = TsgMatrix4f::Identity();
    m(0, 3) = vTranslate.x;
    m(1, 3) = vTranslate.y;
    m(2, 3) = vTranslate.z;
    // With the rotation on the right the translation column stays as given; the other order would
    // rotate the translation as well.
    m = m * mRotate;
    m.ScaleAlongAxes(qScaleRotate, vScale);
    return m;
}

float TsgSpatial::LargestComponent(const TsgVector3f& v)
{
    float fLargest = v.x;
    if (v.y > fLargest) {
        fLargest = v.y;
    }
    if (v.z > fLargest) {
        fLargest = v.z;
    }
    return fLargest;
}

// Returns the first entry of the type, or an empty pointer if there is none.
TsgSmartPointer<TsgRenderState> TsgSpatial::GetRenderState(std::int32_t iType) const
{
    for (const auto& spState : m_aspRenderStates) {
        if (spState && spState->GetStateType() == iType) {
            return spState;
        }
    }
    return {};
}

TsgSmartPointer<TsgRenderState> TsgSpatial::SetRenderState(TsgRenderState* pState)
{
    // An empty result has several meanings: the state was null, it was refused because it would
    // close a loop of links, or it was added with nothing to replace. A caller that must know can
    // ask GetRenderState afterwards.
    if (pState == nullptr || TsgWouldCloseLoop(this, pState)) {
        return {};
    }
    const std::int32_t iType = pState->GetStateType();
    for (auto& spState : m_aspRenderStates) {
        if (spState && spState->GetStateType() == iType) {
            // A state of the same type is replaced in its place in the list, so setting a state
            // does not add a second one of its type. The old one is held before the entry changes,
            // or it could be destroyed before it is returned.
            TsgSmartPointer<TsgRenderState> spOld = spState;
            spState = pState;
            return spOld;
        }
    }
    m_aspRenderStates.emplace_front(this);
    m_aspRenderStates.front() = pState;
    return {};
}

TsgSmartPointer<TsgRenderState> TsgSpatial::RemoveRenderState(std::int32_t iType)
{
    auto itBefore = m_aspRenderStates.before_begin();
    // The list is singly linked and can only erase after a given position, so itBefore trails one
    // entry behind, starting before the first.
    for (auto it = m_aspRenderStates.begin(); it != m_aspRenderStates.end(); itBefore = it++) {
        if (*it && (*it)->GetStateType() == iType) {
            // Held before the erase, which would otherwise drop what may be the last reference.
            TsgSmartPointer<TsgRenderState> spOld = *it;
            m_aspRenderStates.erase_after(itBefore);
            return spOld;
        }
    }
    return {};
}

void TsgSpatial::RemoveAllRenderStates() { m_aspRenderStates.clear(); }

std::vector<TsgRenderState*> TsgSpatial::GetRenderStates() const
{
    std::vector<TsgRenderState*> aStates;
    for (const auto& spState : m_aspRenderStates) {
        aStates.push_back(spState.Get());
    }
    return aStates;
}

// The list keeps no size, so this walks it on each call. Empty entries count too.
std::size_t TsgSpatial::GetRenderStateCount() const
{
    std::size_t uCount = 0;
    for (auto it = m_aspRenderStates.begin(); it != m_aspRenderStates.end(); ++it) {
        ++uCount;
    }
    return uCount;
}

bool TsgSpatial::AttachEffect(TsgEffectState* pEffect)
{
    return TsgEffectChain::Append(this, m_spFirstEffect, m_pLastEffect, pEffect);
}

bool TsgSpatial::DetachEffect(TsgEffectState* pEffect)
{
    return TsgEffectChain::Detach(m_spFirstEffect, m_pLastEffect, pEffect);
}

bool TsgSpatial::DrawIfVisible(TsgRenderer* pRenderer, TsgSpatial* pSpatial)
{
    // The force cull flag stops the spatial before anything else is looked at, visible or not.
    if (pRenderer == nullptr || pSpatial == nullptr || pSpatial->m_uForceCull != 0) {
        return false;
    }
    const TsgPassHold keep(pSpatial);
    if (!pSpatial->m_bNode) {
        TsgWalkPass pass(TsgWalkPass::DRAW);
        pass.m_pRenderer = pRenderer;
        // A hidden spatial still goes through the walk but reports false, as a hidden node does
        // below.
        return TsgHierarchyWalk::Run(pass, pSpatial, TsgWalkList::CHILD) && pSpatial->m_uVisible != 0;
    }
    // A node's own Draw (which a kind may extend) walks its subtree; the
    // walk honours the flags of every spatial below it as these.
    TsgCamera* pCamera = pRenderer->GetCamera();
    if (pCamera == nullptr) {
        return false;
    }
    // Drawing a subtree may switch planes off in the mask as bounds are tested, so the mask is put
    // back for the siblings that follow.
    const std::uint32_t uMask = pCamera->GetActivePlaneMask();
    const bool bDrawn = pSpatial->m_uVisible != 0;
    if (bDrawn) {
        pSpatial->Draw(pRenderer);
    }
    pCamera->SetActivePlaneMask(uMask);
    return bDrawn;
}

void TsgSpatial::PushOwnRenderStates(TsgRenderStateStacks& stacks) const
{
    for (const auto& spState : m_aspRenderStates) {
        TsgRenderState::PushState(stacks, spState.Get());
    }
}

void TsgSpatial::PopOwnRenderStates(TsgRenderStateStacks& stacks) const
{
    // Pops count per type, so list order undoes the pushes as well as the
    // reverse would.
    for (const auto& spState : m_aspRenderStates) {
        TsgRenderState::PopState(stacks, spState.Get());
    }
}

// Given stacks, the walk starts from whatever the caller has pushed on them. Given none, it builds
// its own and first pushes the ancestors' states, so a subtree can be refreshed alone with the
// same result as from the root.
void TsgSpatial::PropagateRenderState(TsgRenderStateStacks* pStacks, TsgSpatial* pSpatial)
{
    if (pSpatial == nullptr) {
        return;
    }
    TsgWalkPass pass(TsgWalkPass::STATES);
    if (pStacks != nullptr) {
        pass.m_pStacks = pStacks;
        TsgHierarchyWalk::Run(pass, pSpatial);
        return;
    }
    auto pOwn = std::make_unique<TsgRenderStateStacks>();
    TsgRenderState::InitStacks(*pOwn);
    pass.m_pStacks = pOwn.get();
    // The ancestors' states under the spatial's own, which the walk pushes.
    const std::vector<TsgSpatial*> aPath = pathFromRoot(pSpatial);
    // Stops one short of the end, because the last entry is the spatial itself. For a path of
    // root, arm and hand, root and arm are pushed here and the walk pushes hand; pushing it here
    // too would double its states.
    for (std::size_t i = 0; i + 1 < aPath.size(); ++i) {
        aPath[i]->PushOwnRenderStates(*pOwn);
    }
    TsgHierarchyWalk::Run(pass, pSpatial);
    // Starts at the parent to match the pushes above, which left the spatial out.
    if (pSpatial->m_pParent != nullptr) {
        PopRenderStatesToRoot(*pOwn, pSpatial->m_pParent);
    }
}

void TsgSpatial::PushRenderStatesFromRoot(TsgRenderStateStacks& stacks)
{
    // Root first, so the states nearest to this spatial end up on top of the stacks. Unlike the
    // pushes in PropagateRenderState, these include the spatial's own, so the matching
    // PopRenderStatesToRoot starts from this spatial.
    for (TsgSpatial* p : pathFromRoot(this)) {
        p->PushOwnRenderStates(stacks);
    }
}

void TsgSpatial::PopRenderStatesToRoot(TsgRenderStateStacks& stacks, TsgSpatial* pSpatial)
{
    for (TsgSpatial* p : upToRoot(pSpatial)) {
        p->PopOwnRenderStates(stacks);
    }
}

void TsgSpatial::UpdateFromRoot(float fTime)
{
    // The root's update reaches every spatial below it once, this one too;
    // updating each spatial of the path again would run its controllers
    // once per ancestor.
    TsgSpatial* pRoot = pathFromRoot(this).front();
    const TsgPassHold keep(pRoot);
    pRoot->UpdateWorldTransform(fTime);
    // The bound follows the transforms, since it depends on where things have been placed.
    pRoot->RefreshWorldBound();
}

void TsgSpatial::UpdateAncestorBounds(TsgSpatial* pSpatial)
{
    if (pSpatial == nullptr) {
        return;
    }
    // Starts at the parent and leaves the given spatial's own bound alone. Going upwards matters,
    // as each bound must be current before the one above is built from it.
    for (TsgSpatial* p : upToRoot(pSpatial->GetParent())) {
        p->RefreshWorldBound();
    }
}

// Updates from this spatial down, taking the parent's world values as they are; if an ancestor has
// moved, use UpdateFromRoot. Without bAncestors the bounds above stay as they were, which saves
// work when the caller refreshes them later.
void TsgSpatial::UpdateSubtree(float fTime, bool bAncestors)
{
    const TsgPassHold keep(this);
    UpdateWorldTransform(fTime);
    RefreshWorldBound();
    if (bAncestors && m_pParent != nullptr) {
        // UpdateAncestorBounds begins above the spatial it is given, so the direct parent has to
        // be refreshed here first.
        m_pParent->RefreshWorldBound();
        UpdateAncestorBounds(m_pParent);
    }
}
