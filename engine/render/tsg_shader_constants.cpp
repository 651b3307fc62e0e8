/*
 * Keeps an ordered list of shared shader constants and gives their floats parameter IDs derived
 * from the list position. Because position matters, an entry without a constant stays in the list
 * as a hole, and code that looks into an entry has to test it for null. Load sizes the list and
 * queues one link per entry, and ResolveLinks later fills the entries in the same order. ReadFile
 * and WriteFile use no links: they hold the records of the constants inline.
 */
#include "engine/render/tsg_shader_constants.h"

#include <cstring>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/core/tsg_stream.h"
#include "engine/render/tsg_binary_file.h"

TsgShaderConstants::TsgShaderConstants() = default;

TsgShaderConstants::TsgShaderConstants(const TsgShaderConstants& other)
    : TsgObject()
{
    // Holes are copied too, so each constant keeps its index and with it its parameter IDs.
    for (const auto& sp : other.m_aspConstants) {
        m_aspConstants.emplace_back(this, sp.Get());
    }
}

TsgShaderConstants::~TsgShaderConstants()
{
    ReleaseAll();
    m_aspConstants.clear();
}

const TsgTypeRecord* TsgShaderConstants::getTypeRecord() const { return &TsgTypeOf<TsgShaderConstants>; }

void TsgShaderConstants::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    const std::int32_t iCount = stream.ReadCount(4);
    // One empty holder per link, each tied to this list; ResolveLinks takes back one link for each
    // holder made here.
    m_aspConstants.assign(static_cast<std::size_t>(iCount), TsgHeldPointer<TsgShaderConst>(this));
    for (std::int32_t i = 0; i < iCount; ++i) {
        stream.AddCountedLink<TsgShaderConst>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    }
}

void TsgShaderConstants::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    for (auto& sp : m_aspConstants) {
        sp = stream.GetCountedFromMapAs<TsgShaderConst>(pLink);
    }
}

bool TsgShaderConstants::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    for (auto& sp : m_aspConstants) {
        if (sp) {
            stream.Collect(sp.Get());
        }
    }
    return true;
}

void TsgShaderConstants::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteU32(static_cast<std::uint32_t>(m_aspConstants.size()));
    for (const auto& sp : m_aspConstants) {
        stream.WriteLink(sp.Get());
    }
}

std::size_t TsgShaderConstants::GetStreamedSize() const
{
    return TsgObject::GetStreamedSize() + 4 + 4 * m_aspConstants.size();
}

std::size_t TsgShaderConstants::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgShaderConstants) + 4 * m_aspConstants.size() + (sName ? std::strlen(sName) + 1 : 0);
}

TsgExtraData TsgShaderConstants::FindExtraData(std::uint32_t uKey)
{
    if (uKey < FIRST_PARAM_ID) {
        return {};
    }
    // 20480 is a multiple of 16, so uKey % 16 is the offset within the constant. ID 20501 gives 21
    // / 16 = 1 and 20501 % 16 = 5: float 5 of constant 1, the second value of its second register.
    // With 16 IDs for each constant, only its first four registers can be reached.
    const std::size_t uIndex = (uKey - FIRST_PARAM_ID) / 16;
    const std::size_t uFloat = uKey % 16;
    if (uIndex >= m_aspConstants.size() || !m_aspConstants[uIndex] ||
        uFloat >= m_aspConstants[uIndex]->GetFloatCount()) {
        return {};
    }
    return TsgMakeFieldEntry(m_aspConstants[uIndex]->GetData() + uFloat);
}

TsgSmartPointer<TsgShaderConst> TsgShaderConstants::GetConstant(std::size_t uIndex) const
{
    return uIndex < m_aspConstants.size() ? m_aspConstants[uIndex].Get() : nullptr;
}

TsgSmartPointer<TsgShaderConst> TsgShaderConstants::FindConstant(const char* sName) const
{
    if (sName == nullptr) {
        return nullptr;
    }
    for (const auto& sp : m_aspConstants) {
        if (sp && sp->GetConstName() != nullptr && std::strcmp(sp->GetConstName(), sName) == 0) {
            return sp;
        }
    }
    return nullptr;
}

// Appends without looking for duplicates: if the name is already in the list, FindConstant goes on
// returning the earlier constant. The list holds the new constant, the returned pointer is only
// borrowed, and the values start at zero.
TsgShaderConst* TsgShaderConstants::AddConstant(const char* sName, std::int32_t iRegister, std::int32_t iSize,
                                                std::int32_t iType, std::int32_t iTypeOption)
{
    auto* pConst = new TsgShaderConst(sName, iRegister, iSize, iType, iTypeOption);
    m_aspConstants.emplace_back(this, pConst);
    return pConst;
}

// afValues must hold 4 x iSize floats, so size 2 reads 8; null keeps the zeros.
TsgShaderConst* TsgShaderConstants::AddConstant(const char* sName, std::int32_t iRegister, std::int32_t iSize,
                                                std::int32_t iType, std::int32_t iTypeOption, const float* afValues)
{
    TsgShaderConst* pConst = AddConstant(sName, iRegister, iSize, iType, iTypeOption);
    if (afValues != nullptr && pConst->GetFloatCount() > 0) {
        std::memcpy(pConst->GetData(), afValues, pConst->GetFloatCount() * sizeof(float));
    }
    return pConst;
}

// Each value is narrowed to float. A literal nullptr fits this overload and the float one equally
// and does not compile, so a null has to be typed.
TsgShaderConst* TsgShaderConstants::AddConstant(const char* sName, std::int32_t iRegister, std::int32_t iSize,
                                                std::int32_t iType, std::int32_t iTypeOption, const double* adValues)
{
    TsgShaderConst* pConst = AddConstant(sName, iRegister, iSize, iType, iTypeOption);
    for (std::size_t i = 0; adValues != nullptr && i < pConst->GetFloatCount(); ++i) {
        pConst->GetData()[i] = static_cast<float>(adValues[i]);
    }
    return pConst;
}

void TsgShaderConstants::ReleaseAll()
{
    for (auto& sp : m_aspConstants) {
        sp = nullptr;
    }
}

bool TsgShaderConstants::UpdateControllers(float fTime)
{
    TsgRunControllers(this, fTime);
    return true;
}

// A hole is written as a default constant with no values, no name and type USER, 20 bytes in all.
// Reading it back gives a constant in that place, not a hole.
void TsgShaderConstants::WriteFile(TsgBinaryOutput& output) const
{
    output.WriteU32(static_cast<std::uint32_t>(m_aspConstants.size()));
    for (const auto& sp : m_aspConstants) {
        // A hole in the list still needs a record to keep the count true.
        TsgShaderConst kEmpty;
        (sp ? *sp : kEmpty).WriteFileRecord(output);
    }
}

bool TsgShaderConstants::ReadFile(TsgBinaryInput& input)
{
    // Each record takes at least 20 bytes.
    const std::uint32_t uCount = input.ReadCount(20);
    // The old constants are gone from here on, even if the block then proves malformed.
    ReleaseAll();
    m_aspConstants.assign(uCount, TsgHeldPointer<TsgShaderConst>(this));
    for (auto& sp : m_aspConstants) {
        sp = new TsgShaderConst;
        if (!sp->ReadFileRecord(input)) {
            break;
        }
    }
    // Covers a bad count as well as a record that ended the loop early; the clear drops the
    // constants read so far and the entries not reached.
    if (input.HasError()) {
        m_aspConstants.clear();
        return false;
    }
    return true;
}

TsgStringTreePtr TsgShaderConstants::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgShaderConstants::ExpandStringTree, this,
                                               &TsgTypeOf<TsgShaderConstants>);
    }
    std::vector<TsgShaderConst*> aChildren;
    for (const auto& sp : m_aspConstants) {
        if (sp) {
            aChildren.push_back(sp.Get());
        }
    }
    // Child 0 is the base part, so constants start at 1. Holes get no child but count in the
    // quantity: five entries with one hole show quantity 5 and 1 + 4 children.
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1 + static_cast<int>(aChildren.size()), 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgShaderConstants>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(static_cast<int>(m_aspConstants.size()), "quantity ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    for (std::size_t i = 0; i < aChildren.size(); ++i) {
        pTree->SetChild(static_cast<int>(i) + 1, aChildren[i]->BuildStringTree(false));
    }
    return pTree;
}

TsgStringTreePtr TsgShaderConstants::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pList = TsgObject::CastTo<TsgShaderConstants>(pObject);
    return pList == nullptr ? nullptr : pList->TsgShaderConstants::BuildStringTree(bFull);
}
