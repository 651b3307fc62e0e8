/*
 * Holds the name, registers and stored floats of one program constant and moves them through two
 * binary layouts and a debug tree. Allocate sets m_iSize and m_afData together, so the array has 4
 * x m_iSize floats, or is null for size 0; assignment and both readers rely on it. Load and Save
 * use the engine stream and put the values last. ReadFileRecord and WriteFileRecord use the shader
 * file and put the values between size and type, so the two layouts are not interchangeable.
 */
#include "engine/render/tsg_shader_const.h"

#include <cstdio>
#include <cstring>

#include "engine/core/tsg_stream.h"
#include "engine/render/tsg_binary_file.h"

namespace {

// A null text stays null, while an empty one becomes a one-byte array; the + 1 carries the
// terminator across.
std::unique_ptr<char[]> copyText(const char* sText)
{
    if (sText == nullptr) {
        return nullptr;
    }
    const std::size_t uLength = std::strlen(sText);
    auto sCopy = std::make_unique<char[]>(uLength + 1);
    std::memcpy(sCopy.get(), sText, uLength + 1);
    return sCopy;
}

std::size_t textLength(const std::unique_ptr<char[]>& sText) { return sText ? std::strlen(sText.get()) : 0; }

}  // namespace

TsgShaderConst::TsgShaderConst() = default;

TsgShaderConst::TsgShaderConst(const char* sName, std::int32_t iRegister, std::int32_t iSize, std::int32_t iType,
                               std::int32_t iTypeOption)
    : m_iRegister(iRegister), m_iType(iType), m_iTypeOption(iTypeOption), m_sConstName(copyText(sName))
{
    Allocate(iSize);
}

// Starts from the header's default values and leaves the work to the assignment, which copies none
// of the TsgObject part.
TsgShaderConst::TsgShaderConst(const TsgShaderConst& other) : TsgObject() { *this = other; }

TsgShaderConst& TsgShaderConst::operator=(const TsgShaderConst& other)
{
    // Without this test, Allocate would drop the very array that is about to be copied from.
    if (this == &other) {
        return *this;
    }
    m_sConstName = copyText(other.m_sConstName.get());
    m_iRegister = other.m_iRegister;
    m_iType = other.m_iType;
    m_iTypeOption = other.m_iTypeOption;
    Allocate(other.m_iSize);
    if (GetFloatCount() > 0) {
        std::memcpy(m_afData.get(), other.m_afData.get(), GetFloatCount() * sizeof(float));
    }
    return *this;
}

TsgShaderConst::~TsgShaderConst() = default;

const TsgTypeRecord* TsgShaderConst::getTypeRecord() const { return &TsgTypeOf<TsgShaderConst>; }

// Replaces the array by a zeroed one, so pointers taken from GetData before the call dangle. A
// negative size counts as 0, and size 3 gives 12 floats.
void TsgShaderConst::Allocate(std::int32_t iSize)
{
    m_iSize = iSize > 0 ? iSize : 0;
    m_afData.reset();
    if (m_iSize > 0) {
        m_afData = std::make_unique<float[]>(GetFloatCount());
    }
}

void TsgShaderConst::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    m_iRegister = stream.ReadI32();
    m_iType = stream.ReadI32();
    m_iTypeOption = stream.ReadI32();
    stream.ReadString(m_sConstName);
    Allocate(stream.ReadCount(16));
    for (std::size_t i = 0; i < GetFloatCount(); ++i) {
        m_afData[i] = stream.ReadF32();
    }
}

void TsgShaderConst::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteI32(m_iRegister);
    stream.WriteI32(m_iType);
    stream.WriteI32(m_iTypeOption);
    stream.WriteString(m_sConstName.get());
    stream.WriteI32(m_iSize);
    for (std::size_t i = 0; i < GetFloatCount(); ++i) {
        stream.WriteF32(m_afData[i]);
    }
}

std::size_t TsgShaderConst::GetStreamedSize() const
{
    // The 20 bytes are five 4-byte fields: register, type, type option, name length and size. With
    // the name "abc" and size 2 this adds 20 + 3 + 32 = 55.
    return TsgObject::GetStreamedSize() + 20 + textLength(m_sConstName) + 16 * static_cast<std::size_t>(m_iSize);
}

std::size_t TsgShaderConst::GetHeapSize() const
{
    const char* sObjectName = GetName();
    return sizeof(TsgShaderConst) + 16 * static_cast<std::size_t>(m_iSize) +
           (m_sConstName ? textLength(m_sConstName) + 1 : 0) + (sObjectName ? std::strlen(sObjectName) + 1 : 0);
}

bool TsgShaderConst::ReadFileRecord(TsgBinaryInput& input)
{
    m_iRegister = input.ReadI32();
    // Compared with the bytes left divided by 16, so no product can overflow: with 40 bytes left,
    // 2 registers are accepted and 3 refused.
    const std::int32_t iSize = input.ReadI32();
    // Sizes come from the file: refuse one whose data is not there.
    if (iSize < 0 || static_cast<std::size_t>(iSize) > input.GetBytesLeft() / 16) {
        input.SetError();
    }
    Allocate(input.HasError() ? 0 : iSize);
    for (std::size_t i = 0; i < GetFloatCount(); ++i) {
        m_afData[i] = input.ReadF32();
    }
    m_iType = input.ReadI32();
    m_iTypeOption = input.ReadI32();
    const std::uint32_t uLength = input.ReadCount(1);
    // A zero length leaves the name null, so an empty name written by WriteFileRecord comes back
    // as null.
    m_sConstName.reset();
    if (uLength > 0) {
        m_sConstName = std::make_unique<char[]>(uLength + 1);
        input.ReadBytes(m_sConstName.get(), uLength);
        m_sConstName[uLength] = '\0';
    }
    return !input.HasError();
}

void TsgShaderConst::WriteFileRecord(TsgBinaryOutput& output) const
{
    output.WriteI32(m_iRegister);
    output.WriteI32(m_iSize);
    for (std::size_t i = 0; i < GetFloatCount(); ++i) {
        output.WriteF32(m_afData[i]);
    }
    output.WriteI32(m_iType);
    output.WriteI32(m_iTypeOption);
    const auto uLength = static_cast<std::uint32_t>(textLength(m_sConstName));
    output.WriteU32(uLength);
    output.WriteBytes(m_sConstName.get(), uLength);
}

TsgStringTreePtr TsgShaderConst::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgShaderConst::ExpandStringTree, this, &TsgTypeOf<TsgShaderConst>);
    }
    // The values in a fixed buffer: a long constant is cut, never overrun.
    char acData[1024] = "";
    // snprintf returns the length it wanted to write, so a cut pushes iUsed to 1024 or more and
    // ends the loop. With values like 1.00 the first register takes 21 characters and each later
    // one 23, so 44 fit (1010 characters) and the 45th is cut.
    int iUsed = 0;
    for (std::int32_t r = 0; r < m_iSize && iUsed >= 0 && static_cast<std::size_t>(iUsed) < sizeof(acData); ++r) {
        const float* p = &m_afData[4 * static_cast<std::size_t>(r)];
        iUsed += std::snprintf(acData + iUsed, sizeof(acData) - static_cast<std::size_t>(iUsed),
                               r == 0 ? "[%.2f,%.2f,%.2f,%.2f]" : ", [%.2f,%.2f,%.2f,%.2f]", static_cast<double>(p[0]),
                               static_cast<double>(p[1]), static_cast<double>(p[2]), static_cast<double>(p[3]));
    }
    auto pTree = std::make_unique<TsgStringTree>(7, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgShaderConst>.GetName(), m_sConstName.get()));
    pTree->SetString(1, TsgFormatString("name =", m_sConstName.get()));
    pTree->SetString(2, TsgFormatInt(m_iRegister, "register ="));
    pTree->SetString(3, TsgFormatString("data =", acData));
    pTree->SetString(4, TsgFormatInt(m_iSize, "size ="));
    pTree->SetString(5, TsgFormatInt(m_iType, "type ="));
    pTree->SetString(6, TsgFormatInt(m_iTypeOption, "type option ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgShaderConst::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    // The qualified call skips virtual dispatch, so this class's tree is built even for an object
    // of a derived class.
    auto* pConst = TsgObject::CastTo<TsgShaderConst>(pObject);
    return pConst == nullptr ? nullptr : pConst->TsgShaderConst::BuildStringTree(bFull);
}
