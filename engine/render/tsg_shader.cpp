/*
 * Keeps a shader's program texts, versions and constants and moves them through two separate
 * formats. The object stream runs Load and then ResolveLinks, or CollectForSave and then Save, and
 * carries the renderer words and a link to the constants. The shader file runs Write and Read,
 * leaves the renderer words out and embeds the constants. The vertex shader adds its register
 * hints to both formats, while the pixel shader adds no data of its own. The loaders at the end
 * build a shader from a file's bytes, and the string trees show the same state as text.
 */
#include "engine/render/tsg_shader.h"

#include <cstdio>
#include <cstring>

#include "engine/core/tsg_stream.h"
#include "engine/render/tsg_binary_file.h"
#include "engine/render/tsg_renderer.h"

namespace {

// Gives 0 for an unset slot and for an empty text alike, so callers that must tell them apart test
// the pointer itself.
std::size_t textLength(const std::unique_ptr<char[]>& sText) { return sText ? std::strlen(sText.get()) : 0; }

bool validSlot(int iSlot) { return iSlot >= 0 && iSlot < TsgShader::SLOT_COUNT; }

}  // namespace

TsgShader::TsgShader(TsgShaderConstants* pConstants) : m_spConstants(this, pConstants) {}

TsgShader::~TsgShader()
{
    ClearPrograms();
    m_spConstants = nullptr;
    // Every renderer deletes the program it compiled for this shader.
    for (TsgRenderer* pRenderer = TsgRenderer::GetFirstLive(); pRenderer != nullptr;
         pRenderer = pRenderer->GetNextLive()) {
        pRenderer->ReleaseShader(this);
    }
}

const TsgTypeRecord* TsgShader::getTypeRecord() const { return &TsgTypeOf<TsgShader>; }

// Touches only texts and versions; the constants and the renderer words stay as they are.
void TsgShader::ClearPrograms()
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        m_asSources[static_cast<std::size_t>(i)].reset();
        m_aiVersions[static_cast<std::size_t>(i)] = UNSET_VERSION;
    }
}

void TsgShader::SetProgram(int iSlot, const char* sSource, std::int32_t iVersion)
{
    if (!validSlot(iSlot)) {
        return;
    }
    auto& sSlot = m_asSources[static_cast<std::size_t>(iSlot)];
    sSlot.reset();
    // A null source leaves the slot unset, yet the version below is still stored.
    if (sSource != nullptr) {
        const std::size_t uLength = std::strlen(sSource);
        sSlot = std::make_unique<char[]>(uLength + 1);
        std::memcpy(sSlot.get(), sSource, uLength + 1);
    }
    m_aiVersions[static_cast<std::size_t>(iSlot)] = iVersion;
}

const char* TsgShader::GetProgram(int iSlot) const
{
    // Null means either an index out of range or a slot without text. The pointer belongs to the
    // shader and ends with the next change to that slot.
    return validSlot(iSlot) ? m_asSources[static_cast<std::size_t>(iSlot)].get() : nullptr;
}

std::int32_t TsgShader::GetVersion(int iSlot) const
{
    return validSlot(iSlot) ? m_aiVersions[static_cast<std::size_t>(iSlot)] : UNSET_VERSION;
}

void TsgShader::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        stream.ReadString(m_asSources[i]);
        m_aiVersions[i] = stream.ReadI32();
    }
    // A loaded shader has no program in any renderer yet.
    stream.ReadU32();
    stream.ReadU32();
    // The two words just read were saved by Save and had to be consumed to reach the link behind
    // them, but their values are dropped.
    m_auRendererData = {0, 0};
    // Only the link is read here; m_spConstants is not set from it until ResolveLinks runs.
    stream.AddCountedLink<TsgShaderConstants>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
}

void TsgShader::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    m_spConstants = stream.GetCountedFromMapAs<TsgShaderConstants>(pLink);
}

bool TsgShader::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    // The constants are collected as an object of their own, because Save writes no more than a
    // link to them.
    if (m_spConstants) {
        stream.Collect(m_spConstants.Get());
    }
    return true;
}

void TsgShader::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    // The order must match Load: text and version for each slot, then the two renderer words, then
    // the link.
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        stream.WriteString(m_asSources[i].get());
        stream.WriteI32(m_aiVersions[i]);
    }
    stream.WriteU32(m_auRendererData[0]);
    stream.WriteU32(m_auRendererData[1]);
    stream.WriteLink(m_spConstants.Get());
}

std::size_t TsgShader::GetStreamedSize() const
{
    // Each slot counts its text without terminator plus 8 bytes, 4 of them for the version. The
    // final 12 cover the two renderer words and the link. With a text of 100 characters and one
    // unset slot this adds 108 + 8 + 12 = 128 bytes to the base size.
    return TsgObject::GetStreamedSize() + textLength(m_asSources[0]) + 8 + textLength(m_asSources[1]) + 8 + 12;
}

std::size_t TsgShader::GetHeapSize() const
{
    const char* sName = GetName();
    // sizeof(*this) is the size of TsgShader even when called on a derived shader, which is why
    // the subclasses add the difference. The constants object is not counted.
    std::size_t uSize = sizeof(*this) + (sName ? std::strlen(sName) + 1 : 0);
    for (const auto& s : m_asSources) {
        uSize += s ? textLength(s) + 1 : 0;
    }
    return uSize;
}

void TsgShader::Write(TsgBinaryOutput& output) const
{
    std::uint32_t uCount = 0;
    // Counts slots by pointer, matching the skip in the loop below, so an empty but set text is
    // still written as a record with length 0. An unset slot loses its version, and Read brings it
    // back as UNSET_VERSION.
    for (const auto& s : m_asSources) {
        uCount += s ? 1 : 0;
    }
    output.WriteU32(uCount);
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        if (!m_asSources[i]) {
            continue;
        }
        const auto uLength = static_cast<std::uint32_t>(textLength(m_asSources[i]));
        output.WriteU32(static_cast<std::uint32_t>(i));
        output.WriteU32(uLength);
        output.WriteBytes(m_asSources[i].get(), uLength);
        output.WriteI32(m_aiVersions[i]);
    }
    if (m_spConstants) {
        m_spConstants->WriteFile(output);
    } else {
        // Read passes the input on to the constants in either case, so a zero has to stand in when
        // there are none.
        output.WriteU32(0);
    }
}

bool TsgShader::Read(TsgBinaryInput& input)
{
    ClearPrograms();
    // A program record takes at least 12 bytes.
    const std::uint32_t uCount = input.ReadCount(12);
    // Records may come in any slot order, and a repeated slot keeps the last one. The loop ends
    // early once the input has failed.
    for (std::uint32_t i = 0; i < uCount && !input.HasError(); ++i) {
        const std::uint32_t uSlot = input.ReadU32();
        const std::uint32_t uLength = input.ReadCount(1);
        // The slot number comes from the file and is checked before it is used as an index.
        // SetError makes the test after the loop take the failure path.
        if (uSlot >= SLOT_COUNT) {
            input.SetError();
            break;
        }
        auto sSource = std::make_unique<char[]>(uLength + 1);
        input.ReadBytes(sSource.get(), uLength);
        // Write stores the text without its terminator, so the extra byte allocated above is
        // filled here. A length of 5 gives a 6-byte buffer.
        sSource[uLength] = '\0';
        m_asSources[uSlot] = std::move(sSource);
        m_aiVersions[uSlot] = input.ReadI32();
    }
    // An existing constants object is refilled in place, so other holders of it see the new
    // contents. After Read the shader has a constants object even if the written one had none.
    if (!m_spConstants) {
        m_spConstants = new TsgShaderConstants;
    }
    // A failed program record skips ReadFile here, so the call in the failure branch is the one
    // that reaches the constants in that case.
    if (input.HasError() || !m_spConstants->ReadFile(input)) {
        ClearPrograms();
        m_spConstants->ReadFile(input);  // empties the list on the failed input
        return false;
    }
    return true;
}

TsgStringTreePtr TsgShader::BuildStringTree(bool bFull)
{
    if (!bFull) {
        // Without bFull no strings are built; the node gets the function and object needed to
        // expand it.
        return std::make_unique<TsgStringTree>(&TsgShader::ExpandStringTree, this, &TsgTypeOf<TsgShader>);
    }
    // Six strings: the name at 0, version and source at 1 and 2 for slot 0 and at 3 and 4 for slot
    // 1, and the user data at 5. Child 1 stays unset without constants.
    auto pTree = std::make_unique<TsgStringTree>(6, 0, 2, 0);
    pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
    for (int i = 0; i < SLOT_COUNT; ++i) {
        char acLabel[64];
        std::snprintf(acLabel, sizeof(acLabel), "program[%d] version =", i);
        pTree->SetString(1 + 2 * i, TsgFormatInt(m_aiVersions[static_cast<std::size_t>(i)], acLabel));
        std::snprintf(acLabel, sizeof(acLabel), "program[%d] source =", i);
        const char* sSource = m_asSources[static_cast<std::size_t>(i)].get();
        pTree->SetString(2 + 2 * i, TsgFormatString(acLabel, sSource != nullptr ? sSource : "NONE"));
    }
    // Each byte padded to three places; a zero byte shows as a blank so
    // that the line is not cut short.
    std::uint8_t auBytes[8];
    std::memcpy(auBytes, m_auRendererData.data(), sizeof(auBytes));
    char acData[64] = "[";
    std::size_t uUsed = 1;
    // The line needs 1 + 8 * 3 + 7 * 2 + 1 characters and a terminator, 41 in total, which fits
    // the 64-byte buffer.
    for (int i = 0; i < 8; ++i) {
        const char c = auBytes[i] != 0 ? static_cast<char>(auBytes[i]) : ' ';
        acData[uUsed++] = ' ';
        acData[uUsed++] = ' ';
        acData[uUsed++] = c;
        if (i < 7) {
            acData[uUsed++] = ',';
            acData[uUsed++] = ' ';
        }
    }
    acData[uUsed++] = ']';
    acData[uUsed] = '\0';
    pTree->SetString(5, TsgFormatString("user data =", acData));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    if (m_spConstants) {
        pTree->SetChild(1, m_spConstants->BuildStringTree(false));
    }
    return pTree;
}

TsgStringTreePtr TsgShader::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    // The concrete shaders do not derive from this record, so the cast
    // goes through the class itself.
    auto* pShader = dynamic_cast<TsgShader*>(pObject);
    // The qualified call bypasses virtual dispatch. A plain call on a vertex shader would build
    // the vertex tree again instead of its base part.
    return pShader == nullptr ? nullptr : pShader->TsgShader::BuildStringTree(bFull);
}

// --- TsgVertexShader

TsgVertexShader::TsgVertexShader() : TsgShader(nullptr) { m_aiHints.fill(-1); }

TsgVertexShader::TsgVertexShader(TsgShaderConstants* pConstants, std::int32_t iVertex, std::int32_t iNormal,
                                 std::int32_t iColor, const std::array<std::int32_t, 8>& aiTexCoords)
    : TsgShader(pConstants)
{
    m_aiHints[VERTEX] = iVertex;
    m_aiHints[NORMAL] = iNormal;
    m_aiHints[COLOR] = iColor;
    // Eight units starting at TEXCOORD0 (3) fill positions 3 to 10, the rest of the 11 hints.
    for (std::size_t i = 0; i < aiTexCoords.size(); ++i) {
        m_aiHints[TEXCOORD0 + i] = aiTexCoords[i];
    }
}

const TsgTypeRecord* TsgVertexShader::getTypeRecord() const { return &TsgTypeOf<TsgVertexShader>; }

void TsgVertexShader::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgShader::Load(stream, pLink);
    // The hints follow the base data in the stream, but precede it in the shader file. They hold
    // no links, so ResolveLinks and CollectForSave need no override.
    for (auto& iHint : m_aiHints) {
        iHint = stream.ReadI32();
    }
}

void TsgVertexShader::Save(TsgStream& stream) const
{
    TsgShader::Save(stream);
    for (std::int32_t iHint : m_aiHints) {
        stream.WriteI32(iHint);
    }
}

std::size_t TsgVertexShader::GetStreamedSize() const { return TsgShader::GetStreamedSize() + 4 * HINT_COUNT; }

std::size_t TsgVertexShader::GetHeapSize() const
{
    return TsgShader::GetHeapSize() + (sizeof(TsgVertexShader) - sizeof(TsgShader));
}

void TsgVertexShader::Write(TsgBinaryOutput& output) const
{
    // Read expects these 11 values, 44 bytes, ahead of the program count.
    for (std::int32_t iHint : m_aiHints) {
        output.WriteI32(iHint);
    }
    TsgShader::Write(output);
}

bool TsgVertexShader::Read(TsgBinaryInput& input)
{
    for (auto& iHint : m_aiHints) {
        iHint = input.ReadI32();
    }
    return TsgShader::Read(input) && !input.HasError();
}

void TsgVertexShader::SaveFile(const char* sPath)
{
    TsgBinaryOutput output;
    Write(output);
    output.WriteFile(sPath);
}

TsgStringTreePtr TsgVertexShader::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgVertexShader::ExpandStringTree, this, &TsgTypeOf<TsgVertexShader>);
    }
    char acTexCoords[160];
    // Positions 3 to 10 are the texture-coordinate hints.
    std::snprintf(acTexCoords, sizeof(acTexCoords), "%d,%d,%d,%d,%d,%d,%d,%d", m_aiHints[3], m_aiHints[4],
                  m_aiHints[5], m_aiHints[6], m_aiHints[7], m_aiHints[8], m_aiHints[9], m_aiHints[10]);
    auto pTree = std::make_unique<TsgStringTree>(5, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgVertexShader>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_aiHints[VERTEX], "vertex register hint ="));
    pTree->SetString(2, TsgFormatInt(m_aiHints[NORMAL], "normal register hint ="));
    pTree->SetString(3, TsgFormatInt(m_aiHints[COLOR], "color register hint ="));
    pTree->SetString(4, TsgFormatString("texcoord register hint =", acTexCoords));
    pTree->SetChild(0, TsgShader::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgVertexShader::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    // CastTo works here because the object's own type record is the one asked for, unlike in
    // TsgShader::ExpandStringTree.
    auto* pShader = TsgObject::CastTo<TsgVertexShader>(pObject);
    return pShader == nullptr ? nullptr : pShader->TsgVertexShader::BuildStringTree(bFull);
}

// --- TsgPixelShader

TsgPixelShader::TsgPixelShader() : TsgShader(nullptr) {}
TsgPixelShader::TsgPixelShader(TsgShaderConstants* pConstants) : TsgShader(pConstants) {}

const TsgTypeRecord* TsgPixelShader::getTypeRecord() const { return &TsgTypeOf<TsgPixelShader>; }
void TsgPixelShader::Load(TsgStream& stream, TsgStreamLink* pLink) { TsgShader::Load(stream, pLink); }
void TsgPixelShader::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) { TsgShader::ResolveLinks(stream, pLink); }
bool TsgPixelShader::CollectForSave(TsgStream& stream) { return TsgShader::CollectForSave(stream); }
void TsgPixelShader::Save(TsgStream& stream) const { TsgShader::Save(stream); }
std::size_t TsgPixelShader::GetStreamedSize() const { return TsgShader::GetStreamedSize(); }

std::size_t TsgPixelShader::GetHeapSize() const
{
    return TsgShader::GetHeapSize() + (sizeof(TsgPixelShader) - sizeof(TsgShader));
}

void TsgPixelShader::SaveFile(const char* sPath)
{
    TsgBinaryOutput output;
    // This runs the inherited Write, so the body starts directly with the program count and has no
    // hints in front.
    Write(output);
    output.WriteFile(sPath);
}

TsgStringTreePtr TsgPixelShader::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgPixelShader::ExpandStringTree, this, &TsgTypeOf<TsgPixelShader>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgPixelShader>.GetName(), GetName()));
    pTree->SetChild(0, TsgShader::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgPixelShader::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pShader = TsgObject::CastTo<TsgPixelShader>(pObject);
    return pShader == nullptr ? nullptr : pShader->TsgPixelShader::BuildStringTree(bFull);
}

// --- shader files

namespace {

// T decides how the bytes are read, since Write puts no marker of the shader kind in the body. A
// failed Read deletes the new shader; on success the caller receives it as a raw pointer.
template <class T>
T* loadShaderFile(const char* sPath)
{
    std::vector<std::uint8_t> aBytes;
    if (!TsgBinaryInput::ReadFile(sPath, aBytes)) {
        return nullptr;
    }
    TsgBinaryInput input(aBytes.data(), aBytes.size());
    auto* pShader = new T;
    if (!pShader->Read(input)) {
        delete pShader;
        return nullptr;
    }
    return pShader;
}

}  // namespace

TsgVertexShader* loadVertexShaderFile(const char* sPath) { return loadShaderFile<TsgVertexShader>(sPath); }
TsgPixelShader* loadPixelShaderFile(const char* sPath) { return loadShaderFile<TsgPixelShader>(sPath); }
