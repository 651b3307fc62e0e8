/*
 * Drives a quaternion field of the target object from a rotation track built out of the exporter's
 * raw keys. ResolveHostFiles has BuildTrack convert the records and then frees them; Update
 * evaluates the track at the current tick and writes the result to the field. Load and Save carry
 * the raw keys and the track as two optional parts behind the base class's data. The controller
 * owns both.
 */
#include "engine/animation/tsg_quaternion_kiro_controller.h"

#include <cstring>

#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/animation/tsg_kiro_track_build.h"
#include "engine/animation/tsg_quat_key_track.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"

namespace {

// Byte offsets inside a raw record.
constexpr std::size_t AT_VALUE = 4;
// The time fills bytes 0 to 3 and the value 4 to 19. Spins come before the eases here but last in
// a TsgQuatKey record, so the two 44-byte layouts are not interchangeable.
constexpr std::size_t AT_SPINS = 20;
constexpr std::size_t AT_EASE_IN = 24;
constexpr std::size_t AT_EASE_OUT = 28;
constexpr std::size_t AT_TENSION = 32;
constexpr std::size_t AT_CONTINUITY = 36;
constexpr std::size_t AT_BIAS = 40;

template <class T>
T fieldAt(const std::uint8_t* pRecord, std::size_t uOffset)
{
    T value{};
    std::memcpy(&value, pRecord + uOffset, sizeof(T));
    return value;
}

}  // namespace

TsgQuaternionKiroController::TsgQuaternionKiroController() = default;

TsgQuaternionKiroController::~TsgQuaternionKiroController()
{
    delete m_pRawKeys;
    if (m_pTrack != nullptr) {
        m_pTrack->Release();
    }
}

const TsgTypeRecord* TsgQuaternionKiroController::getTypeRecord() const
{
    return &TsgTypeOf<TsgQuaternionKiroController>;
}

// Returns false on every path, whether or not the field was written. The field is looked up afresh
// on each call, so no pointer into the object is kept.
bool TsgQuaternionKiroController::Update(float fTime)
{
    if (GetFlag() == 0 || m_pTrack == nullptr) {
        return false;
    }
    const std::int32_t iTicks = timeToTicks(fTime);
    if (m_pObject == nullptr) {
        return false;
    }
    if (TsgQuaternionf* pField = m_pObject->FindField<TsgQuaternionf>(m_uParamId); pField != nullptr) {
        *pField = m_pTrack->Evaluate(iTicks);
    }
    return false;
}

void TsgQuaternionKiroController::ComputeTimeRange() { computeTimeRangeOf(m_pRawKeys); }

// When checkTimingSync fails the result is still 1, with a track that has no keys and so evaluates
// to the identity.
int TsgQuaternionKiroController::BuildTrack()
{
    return TsgBuildKiroTrack(
        *this, m_pRawKeys, m_pTrack, [&] { return checkTimingSync(m_pRawKeys); },
        [&](TsgQuatKeyTrack& kTrack, int i) {
            const std::uint8_t* p = m_pRawKeys->GetRecord(i);
            TsgQuatKey* pKey = kTrack.AddKey();
            pKey->SetTime(timeToTicks(m_pRawKeys->GetTime(i)));
            // Other key types keep the zero defaults, so Ease returns its parameter unchanged and
            // the inner points come from zero tension, continuity and bias.
            if (m_iKeyType == KEY_TCB) {
                pKey->SetEaseIn(fieldAt<float>(p, AT_EASE_IN));
                pKey->SetEaseOut(fieldAt<float>(p, AT_EASE_OUT));
                pKey->SetTension(fieldAt<float>(p, AT_TENSION));
                pKey->SetContinuity(fieldAt<float>(p, AT_CONTINUITY));
                pKey->SetBias(fieldAt<float>(p, AT_BIAS));
            }
            pKey->SetValue({fieldAt<float>(p, AT_VALUE), fieldAt<float>(p, AT_VALUE + 4),
                            fieldAt<float>(p, AT_VALUE + 8), fieldAt<float>(p, AT_VALUE + 12)});
            // Read for each key type, not just TCB; a count other than 0 makes a squad segment
            // ending here keep the keys' own signs.
            pKey->SetSpins(fieldAt<std::int32_t>(p, AT_SPINS));
        });
}

int TsgQuaternionKiroController::ResolveHostFiles(TsgHostContext*)
{
    if (GetFlag() == 0 || m_pRawKeys == nullptr) {
        return 0;
    }
    // The raw keys are known to exist, so 0 means there is no host context; they are kept and a
    // later call can try again.
    if (BuildTrack() == 0) {
        return 1;
    }
    delete m_pRawKeys;
    m_pRawKeys = nullptr;
    return 0;
}

void TsgQuaternionKiroController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgKiroController::Load(stream, pLink);
    if (stream.HasError() ||
        !TsgLoadRawKeyPart(stream, TsgKiroValueShape::Quaternion, m_iKeyType, &m_pRawKeys)) {
        return;
    }
    const bool bHasTrack = stream.ReadU8() == 1;
    if (stream.HasError() || !bHasTrack) {
        return;
    }
    if (m_pTrack != nullptr) {
        m_pTrack->Release();
    }
    // The 4 does not last: the track's Load overwrites the key type with the stream's.
    m_pTrack = new TsgQuatKeyTrack(4);
    m_pTrack->Load(stream);
}

void TsgQuaternionKiroController::Save(TsgStream& stream) const
{
    // The parts have to be written in the order Load reads them.
    TsgKiroController::Save(stream);
    TsgSaveRawKeyPart(stream, m_pRawKeys);
    stream.WriteU8(m_pTrack != nullptr ? 1 : 0);
    if (m_pTrack != nullptr) {
        m_pTrack->Save(stream);
    }
}

std::size_t TsgQuaternionKiroController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(*this) + (m_pRawKeys != nullptr ? m_pRawKeys->GetByteCount() : 0) +
           (m_pTrack != nullptr ? m_pTrack->GetHeapSize() : 0) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

std::size_t TsgQuaternionKiroController::GetStreamedSize() const
{
    // The 1 is the has-track byte, written even without a track.
    return TsgKiroController::GetStreamedSize() + TsgRawKeyPartSize(m_pRawKeys) + 1 +
           (m_pTrack != nullptr ? m_pTrack->GetStreamedSize() : 0);
}

TsgStringTreePtr TsgQuaternionKiroController::BuildStringTree(bool bFull)
{
    // The short form hands over ExpandStringTree instead of formatting the strings, which only a
    // full build does.
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgQuaternionKiroController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgQuaternionKiroController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(3, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgQuaternionKiroController>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_pRawKeys == nullptr ? 0 : m_pRawKeys->GetCount(), "raw key count ="));
    pTree->SetString(2, TsgFormatInt(m_pTrack == nullptr ? 0 : m_pTrack->GetKeyCount(), "kiro key count ="));
    pTree->SetChild(0, TsgKiroController::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgQuaternionKiroController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgQuaternionKiroController>(pObject);
    // The qualified call bypasses virtual dispatch, so expanding this level for an object of a
    // derived class gives this class's strings and not the derived ones.
    return pController == nullptr ? nullptr : pController->TsgQuaternionKiroController::BuildStringTree(bFull);
}
