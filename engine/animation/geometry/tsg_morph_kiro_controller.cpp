/*
 * Blends a geometry's vertices between target meshes, using an engine key track made from raw
 * keys. The raw keys come from Load or a setter, BuildTrack turns them into the track, and Update
 * evaluates the track into the geometry's vertex array. Slot order in the target list ties these
 * steps together: the vertex arrays handed to the track follow it, and so do the links in the
 * stream. Load, Save and GetStreamedSize describe one byte layout and have to change together.
 */
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"

#include <algorithm>
#include <cstring>

#include "engine/animation/tsg_kiro_track_build.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_link_check.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"

namespace {

// Takes the list as an untyped pointer so that the time range and timing helpers can be handed it
// as a callback; pKeys must point to a TsgMorphRawKeys.
float morphKeyTime(const void* pKeys, int i) { return static_cast<const TsgMorphRawKeys*>(pKeys)->GetKey(i).fTime; }

}  // namespace

TsgMorphKiroController::TsgMorphKiroController() = default;

// The raw keys are deleted outright, while the track is given up through Release.
TsgMorphKiroController::~TsgMorphKiroController()
{
    delete m_pRawKeys;
    if (m_pTrack != nullptr) {
        m_pTrack->Release();
    }
}

const TsgTypeRecord* TsgMorphKiroController::getTypeRecord() const { return &TsgTypeOf<TsgMorphKiroController>; }

// Returns false on each path, even after a morph. Without a set flag, a track and a geometry as
// object, the vertices stay as they are.
bool TsgMorphKiroController::Update(float fTime)
{
    if (GetFlag() == 0 || m_pTrack == nullptr) {
        return false;
    }
    const std::int32_t iTicks = timeToTicks(fTime);
    TsgGeometry* pGeometry = TsgObject::CastTo<TsgGeometry>(m_pObject);
    if (pGeometry == nullptr) {
        return false;
    }
    // Gathered anew on each call, so a target changed since the last update counts at once. An
    // empty slot becomes a null entry instead of being skipped, which keeps entry i in step with
    // target i.
    m_apTargetVertices.clear();
    for (const auto& spTarget : m_aspTargets) {
        m_apTargetVertices.push_back(spTarget ? spTarget->GetVertexContainer() : nullptr);
    }
    m_pTrack->Evaluate(&m_apTargetVertices, pGeometry->GetVertexContainer(), pGeometry->GetVertexQuantity(),
                       mapOutOfRangeTime(iTicks), m_afWeights);
    // As the skin does: culling and picks go by the bound of the new shape.
    pGeometry->RecomputeModelNormals();
    pGeometry->RefreshModelBound();
    return false;
}

void TsgMorphKiroController::ComputeTimeRange()
{
    computeTimeRangeOf(m_pRawKeys, m_pRawKeys == nullptr ? 0 : m_pRawKeys->GetCount(), &morphKeyTime);
}

int TsgMorphKiroController::BuildTrack()
{
    // Both callbacks use m_pRawKeys without a null test, so they may run only while there is a
    // list.
    return TsgBuildKiroTrack(
        *this, m_pRawKeys, m_pTrack,
        [&] {
            return checkTimingSyncOf(m_pRawKeys, m_pRawKeys->GetCount(), &morphKeyTime);
        },
        [&](TsgFloatKeyTrack& kTrack, int i) {
            const TsgMorphRawKeys::Key& raw = m_pRawKeys->GetKey(i);
            TsgFloatKey* pKey = kTrack.AddKey();
            if (pKey == nullptr) {
                return;  // the track's key type makes no keys
            }
            pKey->SetTime(timeToTicks(raw.fTime));
            pKey->SetTension(raw.afParams[0]);
            pKey->SetContinuity(raw.afParams[1]);
            pKey->SetBias(raw.afParams[2]);
            pKey->SetInA(raw.afParams[3]);
            pKey->SetInB(raw.afParams[4]);
            pKey->SetOutA(raw.afParams[5]);
            pKey->SetOutB(raw.afParams[6]);
            // The casts must follow the track's key type, as AddKey hands back only the base type.
            // An index key takes one target number from the first weight, or 0 if there are no
            // weights; a weight key gets the whole list.
            if (kTrack.GetKeyType() == TsgFloatKeyTrack::INDEX_KEYS) {
                static_cast<TsgFloatIndexKey*>(pKey)->SetTargetIndex(
                    raw.afWeights.empty() ? 0 : TsgTruncateToInt(raw.afWeights.front()));
            } else {
                static_cast<TsgFloatTcbKey*>(pKey)->GetWeights() = raw.afWeights;
            }
        });
}

int TsgMorphKiroController::ResolveHostFiles(TsgHostContext*)
{
    if (GetFlag() == 0 || m_pRawKeys == nullptr) {
        return 0;
    }
    // The two results run opposite ways: BuildTrack gives 1 for success, which becomes 0 here, and
    // its 0 becomes 1.
    return BuildTrack() == 0 ? 1 : 0;
}

void TsgMorphKiroController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgKiroController::Load(stream, pLink);
    const bool bHasKeys = stream.ReadU8() == 1;
    if (stream.HasError()) {
        return;
    }
    if (bHasKeys) {
        delete m_pRawKeys;
        m_pRawKeys = TsgMorphRawKeys::Load(stream).release();
        if (m_pRawKeys == nullptr) {
            return;
        }
    }
    // The 4 matches the bytes that each target link takes in the loop below.
    const std::int32_t iTargets = stream.ReadCount(4);
    if (stream.HasError()) {
        return;
    }
    // The slots start empty with this controller as holder. Their links are queued in slot order,
    // the order in which ResolveLinks fills them.
    m_aspTargets.assign(static_cast<std::size_t>(iTargets), TsgHeldPointer<TsgGeometry>(this));
    for (std::int32_t i = 0; i < iTargets; ++i) {
        stream.AddCountedLink<TsgGeometry>(pLink, stream.ReadU32(), TsgLinkRole::ONWARD);
    }
    const bool bHasTrack = stream.ReadU8() == 1;
    // Also catches a failed read among the link ids, since the loop above does not stop on errors.
    if (stream.HasError() || !bHasTrack) {
        return;
    }
    if (m_pTrack != nullptr) {
        m_pTrack->Release();
    }
    m_pTrack = new TsgFloatKeyTrack(TsgFloatKeyTrack::WEIGHT_KEYS);
    m_pTrack->Load(stream, pLink, iTargets);
}

void TsgMorphKiroController::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    // Base before targets, as in Load: links are taken in turn, so another order could give a slot
    // the wrong one.
    TsgKiroController::ResolveLinks(stream, pLink);
    for (auto& spTarget : m_aspTargets) {
        spTarget = stream.GetCountedFromMapAs<TsgGeometry>(pLink);
    }
    // Makes room for one array per target, so that the refill in Update need not grow the list.
    m_apTargetVertices.reserve(m_aspTargets.size());
}

bool TsgMorphKiroController::CollectForSave(TsgStream& stream)
{
    if (!TsgKiroController::CollectForSave(stream)) {
        return false;
    }
    for (const auto& spTarget : m_aspTargets) {
        // An empty slot has nothing to collect, but Save still writes a link for it, so the count
        // and the indices hold.
        if (spTarget) {
            stream.Collect(spTarget.Get());
        }
    }
    return true;
}

void TsgMorphKiroController::Save(TsgStream& stream) const
{
    TsgKiroController::Save(stream);
    stream.WriteU8(m_pRawKeys != nullptr ? 1 : 0);
    if (m_pRawKeys != nullptr) {
        m_pRawKeys->Save(stream);
    }
    stream.WriteI32(GetWeightCount());
    for (const auto& spTarget : m_aspTargets) {
        stream.WriteLink(spTarget.Get());
    }
    stream.WriteU8(m_pTrack != nullptr ? 1 : 0);
    if (m_pTrack != nullptr) {
        m_pTrack->Save(stream, GetWeightCount());
    }
}

std::size_t TsgMorphKiroController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(*this) + (m_pRawKeys != nullptr ? m_pRawKeys->GetHeapSize() : 0) +
           (m_pTrack != nullptr ? m_pTrack->GetHeapSize() : 0) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

std::size_t TsgMorphKiroController::GetStreamedSize() const
{
    // One flag byte for the keys, four for the target count, four per link and one flag byte for
    // the track. With three targets and neither keys nor track that is 1 + 4 + 12 + 1 = 18 bytes
    // on top of the base.
    return TsgKiroController::GetStreamedSize() + 1 + (m_pRawKeys != nullptr ? m_pRawKeys->GetStreamedSize() : 0) +
           4 + 4 * m_aspTargets.size() + 1 + (m_pTrack != nullptr ? m_pTrack->GetStreamedSize(GetWeightCount()) : 0);
}

TsgStringTreePtr TsgMorphKiroController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgMorphKiroController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgMorphKiroController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(3, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgMorphKiroController>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_pRawKeys == nullptr ? 0 : m_pRawKeys->GetCount(), "raw key count ="));
    pTree->SetString(2, TsgFormatInt(m_pTrack == nullptr ? 0 : m_pTrack->GetKeyCount(), "kiro key count ="));
    pTree->SetChild(0, TsgKiroController::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgMorphKiroController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgMorphKiroController>(pObject);
    // The qualified call bypasses virtual dispatch, so an object of a derived class still yields
    // the node of this level.
    return pController == nullptr ? nullptr : pController->TsgMorphKiroController::BuildStringTree(bFull);
}

bool TsgMorphKiroController::SetMorphTarget(std::size_t i, TsgGeometry* pTarget)
{
    // Both tests come before the list is touched, so a refusal changes nothing. With two targets,
    // index 2 appends and index 3 is refused.
    if (i > m_aspTargets.size() || !TsgMayHold(this, pTarget, false)) {
        return false;
    }
    if (i == m_aspTargets.size()) {
        m_aspTargets.emplace_back(this);
    }
    m_aspTargets[i] = pTarget;
    return true;
}
