/*
 * Writes an integer or a one-byte boolean field from the raw keys' Bezier curve or else from the
 * player's int track. Both forms share valueAt and differ only in the field's width and in
 * reducing the value to 0 or 1. The class also keeps a list of value and text labels, which is
 * streamed with the controller but plays no part in Update. Load and Save must keep the same
 * order: base, raw keys, value kind, labels.
 */
#include "engine/animation/tsg_int_kiro_controller.h"

#include <cstring>

#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/core/tsg_stream.h"
#include "player/sdk/int_parameter.h"

TsgIntKiroController::TsgIntKiroController() = default;

TsgIntKiroController::~TsgIntKiroController() { delete m_pRawKeys; }

const TsgTypeRecord* TsgIntKiroController::getTypeRecord() const { return &TsgTypeOf<TsgIntKiroController>; }

// pTrack must be a TYPE_INT track, because the fallback casts it without a check; both callers in
// Update test the type first.
std::int32_t TsgIntKiroController::valueAt(ParameterI* pTrack, std::int32_t iTicks) const
{
    float fCurve = 0.0f;
    if (evaluateBezier(m_pRawKeys, pTrack, iTicks, &fCurve)) {
        return TsgTruncateToInt(fCurve);
    }
    int iValue = 0;
    static_cast<IntParameterC*>(pTrack)->get_value(iTicks, iValue);
    return iValue;
}

bool TsgIntKiroController::Update(float fTime)
{
    ParameterI* pTrack = nullptr;
    std::int32_t iTicks = 0;
    if (m_iValueKind == BOOLEAN) {
        // The byte pointer makes the write one byte wide, so the bytes next to a boolean field
        // stay untouched. Any nonzero value, such as 5, is stored as 1.
        std::uint8_t* pByte = nullptr;
        if (findUpdateTarget(fTime, pTrack, iTicks, pByte) && pTrack->get_type() == ParameterI::TYPE_INT) {
            *pByte = valueAt(pTrack, iTicks) != 0 ? 1 : 0;
        }
        return false;
    }
    std::int32_t* pField = nullptr;
    if (findUpdateTarget(fTime, pTrack, iTicks, pField) && pTrack->get_type() == ParameterI::TYPE_INT) {
        *pField = valueAt(pTrack, iTicks);
    }
    return false;
}

void TsgIntKiroController::ComputeTimeRange() { computeTimeRangeOf(m_pRawKeys); }

// Values are unique and the first label for a value wins; a later one is refused with false and
// the stored text stays.
bool TsgIntKiroController::AddLabel(std::int32_t iValue, const std::string& sText)
{
    for (const auto& label : m_aLabels) {
        if (label.first == iValue) {
            return false;
        }
    }
    m_aLabels.emplace_back(iValue, sText);
    return true;
}

bool TsgIntKiroController::AddLabel(std::int32_t iValue, const char* sText)
{
    // The explicit std::string selects the other overload; a null text becomes an empty one.
    return AddLabel(iValue, std::string(sText != nullptr ? sText : ""));
}

std::string TsgIntKiroController::GetLabelText(int iIndex) const
{
    // An index out of range and a label without text both give an empty string, so callers that
    // must tell them apart check the index against GetLabelCount.
    return iIndex >= 0 && iIndex < GetLabelCount() ? m_aLabels[static_cast<std::size_t>(iIndex)].second
                                                   : std::string();
}

std::int32_t TsgIntKiroController::GetLabelValue(int iIndex) const
{
    return iIndex >= 0 && iIndex < GetLabelCount() ? m_aLabels[static_cast<std::size_t>(iIndex)].first : 0;
}

bool TsgIntKiroController::RemoveLabel(int iIndex)
{
    if (iIndex < 0 || iIndex >= GetLabelCount()) {
        return false;
    }
    // Later labels move down by one: after removing index 1, the former index 2 is index 1.
    m_aLabels.erase(m_aLabels.begin() + iIndex);
    return true;
}

void TsgIntKiroController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgKiroController::Load(stream, pLink);
    // More fields follow the raw keys, so a failure there has to end the load before they are
    // read.
    if (stream.HasError() || !TsgLoadRawKeyPart(stream, TsgKiroValueShape::Scalar, m_iKeyType, &m_pRawKeys)) {
        return;
    }
    m_iValueKind = stream.ReadI32();
    // Each label takes at least its value and length.
    const std::int32_t iLabels = stream.ReadCount(8);
    for (std::int32_t i = 0; i < iLabels && !stream.HasError(); ++i) {
        const std::int32_t iValue = stream.ReadI32();
        const std::int32_t iLength = stream.ReadI32();
        std::string sText;
        if (iLength > 0) {
            // The length is compared with the bytes left before the resize, so a damaged length
            // cannot cause a huge allocation.
            if (static_cast<std::uint64_t>(iLength) > static_cast<std::uint64_t>(stream.GetBytesLeft())) {
                stream.SetError();
                return;
            }
            sText.resize(static_cast<std::size_t>(iLength));
            stream.ReadBytes(sText.data(), sText.size());
        }
        if (!stream.HasError()) {
            // Goes through AddLabel, so a repeated value in the stream is dropped and the list can
            // end up shorter than the stored count. Labels already present are kept.
            AddLabel(iValue, sText);
        }
    }
}

void TsgIntKiroController::Save(TsgStream& stream) const
{
    TsgKiroController::Save(stream);
    TsgSaveRawKeyPart(stream, m_pRawKeys);
    stream.WriteI32(m_iValueKind);
    stream.WriteI32(GetLabelCount());
    for (const auto& label : m_aLabels) {
        stream.WriteI32(label.first);
        stream.WriteI32(static_cast<std::int32_t>(label.second.size()));
        stream.WriteBytes(label.second.data(), label.second.size());
    }
}

std::size_t TsgIntKiroController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(*this) + (m_pRawKeys != nullptr ? m_pRawKeys->GetByteCount() : 0) +
           (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

std::size_t TsgIntKiroController::GetStreamedSize() const
{
    // The two fours are the value kind and the label count. Each label adds its value, its length
    // and its text without a terminator: "Run" takes 8 + 3 = 11 bytes.
    std::size_t uSize = TsgKiroController::GetStreamedSize() + 4 + TsgRawKeyPartSize(m_pRawKeys) + 4;
    for (const auto& label : m_aLabels) {
        uSize += 8 + label.second.size();
    }
    return uSize;
}

TsgStringTreePtr TsgIntKiroController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        // The short form stores the expand function and this object, so the full tree can be built
        // later on request.
        return std::make_unique<TsgStringTree>(&TsgIntKiroController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgIntKiroController>);
    }
    return buildPlayerBackedTree(&TsgTypeOf<TsgIntKiroController>, m_pRawKeys);
}

TsgStringTreePtr TsgIntKiroController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgIntKiroController>(pObject);
    // An object of another type gives a null tree.
    return pController == nullptr ? nullptr : pController->TsgIntKiroController::BuildStringTree(bFull);
}
