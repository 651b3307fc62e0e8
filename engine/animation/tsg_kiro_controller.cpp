/*
 * Holds what the Kiro controllers share: settings streamed with links to their parts, conversion
 * of seconds to player ticks with looping outside the key range, a check of key times against the
 * player's clock, and the debug string tree. Ticks, tracks and the clock come from the current
 * host context, with a neutral result when there is none. Loading takes two passes: Load queues
 * the part IDs, and ResolveLinks takes them back in the same order. The time range must be set
 * before ticks are mapped, because the loops are measured from it.
 */
#include "engine/animation/tsg_kiro_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"
#include "platform/message_box.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/parameter.h"
#include "player/sdk/tick_clock.h"

namespace {

// A Kiro controller's way to the object it animates: through the Kiro
// controllers it acts on, one at a time.
struct TargetLink {
    // Null for anything but a Kiro controller, which ends the walk at the first ordinary object.
    const TsgObject* operator()(const TsgObject* p) const
    {
        return TsgObject::IsDerived(p, &TsgTypeOf<TsgKiroController>) ? static_cast<const TsgKiroController*>(p)->GetObject()
                                                                      : nullptr;
    }
};

}  // namespace

TsgKiroController::TsgKiroController() = default;

TsgKiroController::~TsgKiroController() = default;

const TsgTypeRecord* TsgKiroController::getTypeRecord() const { return &TsgTypeOf<TsgKiroController>; }

void TsgKiroController::SetOutOfRangeType(std::uint16_t uIndex, std::int32_t iValue)
{
    // Index 0 is the side before the keys and 1 the side after; another index changes nothing.
    if (uIndex == 0) {
        m_iOrtBefore = iValue;
    } else if (uIndex == 1) {
        m_iOrtAfter = iValue;
    }
}

std::int32_t TsgKiroController::GetOutOfRangeType(std::uint16_t uIndex) const
{
    return uIndex == 0 ? m_iOrtBefore : uIndex == 1 ? m_iOrtAfter : 0;
}

std::int32_t TsgKiroController::timeToTicks(float fTime) const
{
    const TsgHostContext* pContext = host_context_top();
    return pContext == nullptr ? 0 : pContext->SecondsToTicks(fTime);
}

std::int32_t TsgKiroController::mapOutOfRangeTime(std::int32_t iTicks) const
{
    const bool bRepeatBefore = m_iOrtBefore == 2 || m_iOrtBefore == 3;
    const bool bRepeatAfter = m_iOrtAfter == 2 || m_iOrtAfter == 3;
    const bool bHoldBefore = m_iOrtBefore == 0 || m_iOrtBefore == 1;
    const bool bHoldAfter = m_iOrtAfter == 0 || m_iOrtAfter == 1;
    // With both sides holding, the tick passes through unchanged and no host context is needed.
    if (bHoldBefore && bHoldAfter) {
        return iTicks;
    }
    const TsgHostContext* pContext = host_context_top();
    if (pContext == nullptr) {
        return 0;
    }
    const std::int64_t iStart = pContext->SecondsToTicks(m_fMinTime);
    const std::int64_t iEnd = pContext->SecondsToTicks(m_fMaxTime);
    const std::int64_t iSpan = iEnd - iStart;
    // In 64 bits, so that a range or an offset near the 32-bit limits
    // cannot overflow; the result lies between the range ends.
    if (iTicks < iStart) {
        // The remainder is zero or negative here, so it counts back from the end. With a range of
        // 100 to 500, tick 50 gives 500 + (-50 % 400) = 450. A zero span would divide by zero, so
        // it yields the start.
        return bRepeatBefore ? static_cast<std::int32_t>(iSpan == 0 ? iStart : iEnd + (iTicks - iStart) % iSpan)
                             : iTicks;
    }
    // The end tick itself already wraps: with a range of 100 to 500, tick 500 gives 100 and tick
    // 950 gives 100 + 850 % 400 = 150.
    if (iTicks >= iEnd && bRepeatAfter) {
        return static_cast<std::int32_t>(iSpan == 0 ? iStart : iStart + (iTicks - iStart) % iSpan);
    }
    return iTicks;
}

ParameterI* TsgKiroController::findHostTrack(std::uint32_t uObjectId, std::uint32_t uParamId) const
{
    TsgHostContext* pContext = host_context_top();
    if (pContext == nullptr || pContext->m_pParams == nullptr) {
        return nullptr;
    }
    return pContext->m_pParams->find_exposed_track(uObjectId, static_cast<std::int32_t>(uParamId));
}

bool TsgKiroController::checkTimingSync(const TsgKiroRawKeys* pRawKeys)
{
    return checkTimingSyncOf(pRawKeys, pRawKeys == nullptr ? 0 : pRawKeys->GetCount(),
                             [](const void* pKeys, int i) { return static_cast<const TsgKiroRawKeys*>(pKeys)->GetTime(i); });
}

// Passes when each key falls exactly on a frame start and no two keys share a frame. Keys are read
// through a callback, so other key layouts can use the same check. An empty list passes, but
// without a clock the answer is false and no message appears.
bool TsgKiroController::checkTimingSyncOf(const void* pKeys, int iCount, KeyTimeReader pTimeAt)
{
    const TsgHostContext* pContext = host_context_top();
    if (pContext == nullptr || pContext->m_pTimeContext == nullptr) {
        return false;
    }
    const TickClockC* pClock = pContext->m_pTimeContext;
    const std::int64_t iProduct =
        static_cast<std::int64_t>(pClock->get_accuracy()) * static_cast<std::int64_t>(pClock->get_beats());
    // Ticks per frame. Accuracy 4 with 8 beats gives 512 / 32 = 16; a product above 512 divides to
    // 0 and is raised to 1, which also keeps the rounding below from dividing by zero.
    std::int64_t iFrame = iProduct == 0 ? 0 : 512 / iProduct;
    if (iFrame == 0) {
        iFrame = 1;
    }
    const std::uint32_t uFrame = static_cast<std::uint32_t>(iFrame < 0 ? -iFrame : iFrame);
    std::unordered_set<std::uint32_t> aSeen;
    bool bOk = true;
    for (int i = 0; i < iCount && bOk; ++i) {
        const std::int32_t iTick = pContext->SecondsToTicks(pTimeAt(pKeys, i));
        // Rounds down to the frame start. With 16 ticks per frame, tick 48 stays 48 and passes,
        // while tick 50 becomes 48 and fails.
        const std::uint32_t uStart = static_cast<std::uint32_t>(iTick) / uFrame * uFrame;
        if (!aSeen.insert(uStart).second || static_cast<std::uint32_t>(iTick) != uStart) {
            bOk = false;
        }
    }
    if (bOk) {
        return true;
    }
    // The flag is shared by all controllers, so a scene with many bad tracks raises one message
    // box; later failures only return false.
    if (!TsgHostContext::s_bTimingWarningShown) {
        char sText[1024];
        const char* sTarget = GetTargetName();
        const char* sName = GetName();
        const char* sAdvice =
            "You must export the scene from MAX with the same settings as you have in demo properties in vestrand.";
        if (sTarget != nullptr && sName != nullptr) {
            std::snprintf(sText, sizeof(sText),
                          "Animation track: %s: %s has invalid vestrand timing synchronization.\n%s", sTarget, sName,
                          sAdvice);
        } else {
            std::snprintf(sText, sizeof(sText),
                          "Unknown animation track has invalid vestrand timing synchronization.\n%s", sAdvice);
        }
        MessageBoxA(nullptr, sText, "Error", MB_ICONEXCLAMATION | MB_OK);
        TsgHostContext::s_bTimingWarningShown = true;
    }
    return false;
}

void TsgKiroController::passOutOfRangeTypes(AnimControllerC* pTrack) const
{
    if (pTrack == nullptr) {
        return;
    }
    // A value outside 0 to 3 is not handed over, so the track keeps the setting it has for that
    // side.
    if (m_iOrtBefore >= 0 && m_iOrtBefore <= 3) {
        pTrack->set_start_ort(m_iOrtBefore);
    }
    if (m_iOrtAfter >= 0 && m_iOrtAfter <= 3) {
        pTrack->set_end_ort(m_iOrtAfter);
    }
}

int TsgKiroController::GetHostKeyFlags() const
{
    if (m_iKeyType == KEY_STEP) {
        return AnimKeyC::FLAG_STEP;
    }
    if (m_iKeyType == KEY_TCB) {
        return AnimKeyC::FLAG_SMOOTH;
    }
    // Every other key type ends up here, Bezier included; evaluateBezier covers that type from the
    // raw keys.
    return AnimKeyC::FLAG_LINEAR;
}

// Follows the chain of controllers down to the object finally animated. For a part of a composite,
// the way leads through the composite to the composite's own target.
const char* TsgKiroController::GetTargetName() const
{
    // The walk's bound is the way's: one that comes round (a damaged
    // stream) names no target.
    TsgChainLinks<const TsgObject, TargetLink> way(m_pObject, {});
    const TsgObject* pLast = nullptr;
    auto it = way.begin();
    for (; it != way.end(); ++it) {
        pLast = *it;
    }
    // A chain that ends on a Kiro controller has no real target at its end, so it gives no name
    // either.
    return pLast == nullptr || it.CameRound() || IsDerived(pLast, &TsgTypeOf<TsgKiroController>) ? nullptr
                                                                                                 : pLast->GetName();
}

bool TsgKiroController::evaluateBezier(const TsgKiroRawKeys* pRawKeys, ParameterI* pTrack, std::int32_t iTicks,
                                       float* afOut) const
{
    // The key type is tested first, so the track is touched only for Bezier keys and must not be
    // null then. False tells the caller that afOut holds no curve value to use.
    return m_iKeyType == KEY_BEZIER && evaluateRawKeys(pRawKeys, pTrack->get_controller(), mapOutOfRangeTime(iTicks), afOut);
}

void TsgKiroController::computeTimeRangeOf(const TsgKiroRawKeys* pRawKeys)
{
    computeTimeRangeOf(pRawKeys, pRawKeys == nullptr ? 0 : pRawKeys->GetCount(), [](const void* pKeys, int i) {
        return static_cast<const TsgKiroRawKeys*>(pKeys)->GetTime(i);
    });
}

void TsgKiroController::computeTimeRangeOf(const void* pKeys, int iCount, KeyTimeReader pTimeAt)
{
    // No keys give the range 0 to 0, which mapOutOfRangeTime treats as a zero span.
    if (iCount <= 0) {
        m_fMinTime = 0.0f;
        m_fMaxTime = 0.0f;
        return;
    }
    float fMin = pTimeAt(pKeys, 0);
    float fMax = fMin;
    // Looks at each key instead of just the first and last, so the keys need not be in time order.
    for (int i = 1; i < iCount; ++i) {
        fMin = std::min(fMin, pTimeAt(pKeys, i));
        fMax = std::max(fMax, pTimeAt(pKeys, i));
    }
    m_fMinTime = fMin;
    m_fMaxTime = fMax;
}

void TsgKiroController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgController::Load(stream, pLink);
    // The fields must be read in exactly the order in which Save writes them.
    m_iKeyType = stream.ReadI32();
    m_iOrtBefore = stream.ReadI32();
    m_iOrtAfter = stream.ReadI32();
    m_bExposed = stream.ReadU8() != 0;
    m_uParamId = stream.ReadU32();
    const std::int32_t iParts = stream.ReadCount(4);
    // The slots are sized now and stay null until ResolveLinks fills them. Their number replaces
    // whatever the constructor set, so code that indexes the parts has to check the size.
    m_apParts.assign(static_cast<std::size_t>(iParts), nullptr);
    for (std::int32_t i = 0; i < iParts; ++i) {
        pLink->AddId(stream.ReadU32());
    }
}

void TsgKiroController::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgController::ResolveLinks(stream, pLink);
    // Takes one queued ID per slot, as many as Load added. The base class goes first in both
    // passes; changing that in one of them would hand out the wrong IDs.
    for (auto& pPart : m_apParts) {
        pPart = stream.GetFromMap(pLink->GetNextId());
    }
}

bool TsgKiroController::CollectForSave(TsgStream& stream)
{
    // When the base class declines, the parts are not visited either.
    if (!TsgController::CollectForSave(stream)) {
        return false;
    }
    for (TsgObject* pPart : m_apParts) {
        if (pPart != nullptr) {
            stream.Collect(pPart);
        }
    }
    return true;
}

void TsgKiroController::Save(TsgStream& stream) const
{
    TsgController::Save(stream);
    stream.WriteI32(m_iKeyType);
    stream.WriteI32(m_iOrtBefore);
    stream.WriteI32(m_iOrtAfter);
    stream.WriteU8(m_bExposed ? 1 : 0);
    stream.WriteU32(m_uParamId);
    stream.WriteI32(static_cast<std::int32_t>(m_apParts.size()));
    for (const TsgObject* pPart : m_apParts) {
        // Null parts are written as well, so that the links match the count and each part keeps
        // its slot, which is its axis in a composite.
        stream.WriteLink(pPart);
    }
}

std::size_t TsgKiroController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgKiroController) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

std::size_t TsgKiroController::GetStreamedSize() const
{
    // The 21 bytes are three 4-byte settings, the 1-byte exposed flag, the 4-byte parameter ID and
    // the 4-byte part count. Each part adds a 4-byte link, so three parts make 33. Keep this in
    // step with Save.
    return TsgController::GetStreamedSize() + 21 + 4 * m_apParts.size();
}

TsgStringTreePtr TsgKiroController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        // The short form only records how to expand this node later, through ExpandStringTree.
        return std::make_unique<TsgStringTree>(&TsgKiroController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgKiroController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(6, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgKiroController>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_iKeyType, "type ="));
    pTree->SetString(2, TsgFormatInt(m_iOrtBefore, "ORT before ="));
    pTree->SetString(3, TsgFormatInt(m_iOrtAfter, "ORT after ="));
    pTree->SetString(4, TsgFormatBool(m_bExposed, "exposed ="));
    pTree->SetString(5, TsgFormatUInt(m_uParamId, "param ID ="));
    pTree->SetChild(0, TsgController::BuildStringTree(false));
    int iChild = 1;
    for (TsgObject* pPart : m_apParts) {
        if (pPart != nullptr) {
            pTree->SetChild(iChild++, pPart->BuildStringTree(false));
        }
    }
    return pTree;
}

TsgStringTreePtr TsgKiroController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgKiroController>(pObject);
    // The qualified call bypasses the override. A derived controller adds this node as its base
    // level, and a virtual call would build the derived level again inside itself.
    return pController == nullptr ? nullptr : pController->TsgKiroController::BuildStringTree(bFull);
}

TsgStringTreePtr TsgKiroController::buildPlayerBackedTree(const TsgTypeRecord* pRecord,
                                                          const TsgKiroRawKeys* pRawKeys)
{
    // Stays 0 when the player has no exposed track for this object and parameter, or the track has
    // no controller.
    int iKiroKeys = 0;
    if (ParameterI* pTrack = findHostTrack(GetId(), m_uParamId); pTrack != nullptr) {
        if (const AnimControllerC* pKeys = pTrack->get_controller(); pKeys != nullptr) {
            iKiroKeys = pKeys->get_key_count();
        }
    }
    auto pTree = std::make_unique<TsgStringTree>(3, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(pRecord->GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(pRawKeys == nullptr ? 0 : pRawKeys->GetCount(), "raw key count ="));
    pTree->SetString(2, TsgFormatInt(iKiroKeys, "kiro key count ="));
    pTree->SetChild(0, TsgKiroController::BuildStringTree(false));
    return pTree;
}
