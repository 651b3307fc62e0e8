/*
 * Folds scene time into a controller's range, and streams, searches and describes controllers,
 * which sit in a chain on the object they animate. Load only notes the ids of the object and the
 * next controller; ResolveLinks later turns them into pointers. Name searches go to the shared
 * chain search, which asks ReadChainLink where to go from each controller.
 */
#include "engine/core/tsg_controller.h"

#include <cmath>
#include <cstring>

#include "engine/core/tsg_chain_search.h"
#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"

namespace {

// Indexed by the Mode and RepeatType values, so both lists must keep the order of their enums.
constexpr const char* MODE_NAMES[] = {"PREPROCESS", "TRANSFORM", "POSTPROCESS"};
constexpr const char* REPEAT_NAMES[] = {"CLAMP", "WRAP", "CYCLE"};

}  // namespace

TsgController::TsgController() = default;

TsgController::~TsgController() { m_spNext.Reset(); }

const TsgTypeRecord* TsgController::getTypeRecord() const { return &TsgTypeOf<TsgController>; }

void TsgController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    m_iRepeatType = stream.ReadI32();
    m_fMinTime = stream.ReadF32();
    m_fMaxTime = stream.ReadF32();
    m_fPhase = stream.ReadF32();
    m_fFrequency = stream.ReadF32();
    m_iMode = stream.ReadI32();
    // ResolveLinks takes the ids in the order they are added here: object first, then next.
    pLink->AddId(stream.ReadU32());  // controlled object
    stream.AddCountedLink<TsgController>(pLink, stream.ReadU32(), TsgLinkRole::ONWARD, true);  // next controller
}

void TsgController::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    m_pObject = stream.GetFromMap(pLink->GetNextId());
    m_spNext = stream.GetCountedFromMapAs<TsgController>(pLink);
}

bool TsgController::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    if (m_pObject != nullptr) {
        stream.Collect(m_pObject);
    }
    if (m_spNext) {
        stream.Collect(m_spNext.Get());
    }
    return true;
}

void TsgController::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteI32(m_iRepeatType);
    stream.WriteF32(m_fMinTime);
    stream.WriteF32(m_fMaxTime);
    stream.WriteF32(m_fPhase);
    stream.WriteF32(m_fFrequency);
    stream.WriteI32(m_iMode);
    stream.WriteLink(m_pObject);
    stream.WriteLink(m_spNext.Get());
}

bool TsgController::SetNext(TsgController* pNext) { return TsgControllerChain::SetNext(this, pNext); }

std::size_t TsgController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgController) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

// Eight 4-byte values: repeat type, four floats, mode and two link ids.
std::size_t TsgController::GetStreamedSize() const { return TsgObject::GetStreamedSize() + 32; }

TsgObject* TsgController::FindByName(const char* sName) { return TsgChainFindByName(this, sName); }

bool TsgController::ReadChainLink(TsgChainLinkParts& parts) const
{
    parts = {GetObject(), GetNext()};
    return true;
}

void TsgController::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgChainCollectByName(this, sName, aFound);
}

float TsgController::mapControllerTime(float fTime) const
{
    // Phase is added after scaling: time 3 at frequency 2 with phase 1 gives 7.
    const float fT = fTime * m_fFrequency + m_fPhase;
    if (m_iRepeatType == CLAMP) {
        if (fT < m_fMinTime) {
            return m_fMinTime;
        }
        if (fT > m_fMaxTime) {
            return m_fMaxTime;
        }
        return fT;
    }
    const float fRange = m_fMaxTime - m_fMinTime;
    // An empty or reversed range gives the min time and never reaches the division.
    if (fRange <= 0.0f) {
        return m_fMinTime;
    }
    const float fS = (fT - m_fMinTime) / fRange;
    // Rounding down keeps the fraction from going negative before the min time: in a range of 0 to
    // 2, fT -0.5 gives fK -1 and fFrac 1.5.
    const float fK = std::floor(fS);
    const float fFrac = (fS - fK) * fRange;
    if (m_iRepeatType == WRAP) {
        return m_fMinTime + fFrac;
    }
    // Parity without a conversion that could overflow: every float beyond
    // the 32-bit range is even.
    const bool bOdd = std::fabs(std::fmod(fK, 2.0f)) == 1.0f;
    // Odd passes run backwards: in a range of 0 to 2, fT 2.5 gives fK 1 and fFrac 0.5, so CYCLE
    // answers 1.5 where WRAP answers 0.5. The fabs above matters because fmod keeps the sign of a
    // negative fK.
    return bOdd ? m_fMaxTime - fFrac : m_fMinTime + fFrac;
}

TsgStringTreePtr TsgController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgController::ExpandStringTree, this, &TsgTypeOf<TsgController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(7, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgController>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatFloat("min time =", m_fMinTime));
    pTree->SetString(2, TsgFormatFloat("max time =", m_fMaxTime));
    pTree->SetString(3, TsgFormatFloat("phase =", m_fPhase));
    pTree->SetString(4, TsgFormatFloat("frequency =", m_fFrequency));
    pTree->SetString(5, TsgFormatListItem(m_iMode, MODE_NAMES, "mode ="));
    pTree->SetString(6, TsgFormatListItem(m_iRepeatType, REPEAT_NAMES, "repeat ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgController>(pObject);
    // The qualified call bypasses virtual dispatch, so a node for this level of a derived
    // controller shows these fields and not the derived class's tree. A failed cast gives no tree.
    return pController == nullptr ? nullptr : pController->TsgController::BuildStringTree(bFull);
}
