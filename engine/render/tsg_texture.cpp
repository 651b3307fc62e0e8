/*
 * Describes how a texture unit samples and combines its picture, and carries that description
 * through parameters, streams, the host and the debug tree. The 16 combiner fields are separate
 * members, but CombineField numbers them 0 to 15, and the constructor, Load, Save and
 * BuildStringTree loop over that numbering, so its order fixes parameter IDs, stream layout and
 * labels at once. The image is a counted link that Load queues and ResolveLinks fetches. It may be
 * absent, so methods that call into it test it first.
 */
#include "engine/render/tsg_texture.h"

#include <cstring>
#include <span>

#include "engine/core/tsg_link_check.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_renderer.h"
#include "engine/render/tsg_value_state.h"

namespace {

// The stored values pick names from these lists, so each list must keep the order of the matching
// enum in the header.
constexpr const char* CORRECTION_LIST[] = {"AFFINE", "PERSPECTIVE"};
constexpr const char* APPLY_LIST[] = {"REPLACE", "DECAL", "MODULATE", "BLEND", "ADD", "COMBINE"};
constexpr const char* FUNCTION_LIST[] = {"REPLACE",  "MODULATE",    "ADD",      "ADD_SIGNED",
                                         "SUBTRACT", "INTERPOLATE", "DOT3_RGB", "DOT3_RGBA"};
constexpr const char* SOURCE_LIST[] = {"TEXTURE", "PRIMARY_COLOR", "CONSTANT", "PREVIOUS"};
constexpr const char* OPERAND_LIST[] = {"SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA"};
constexpr const char* SCALE_LIST[] = {"ONE", "TWO", "FOUR"};
constexpr const char* UV_LIST[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T", "WRAP_S_WRAP_T",
                                   "CLAMP_BORDER_S_CLAMP_BORDER_T"};
constexpr const char* FILTER_LIST[] = {"NEAREST", "LINEAR"};
constexpr const char* MIPMAP_LIST[] = {"NONE",          "NEAREST",       "LINEAR",       "NEAREST_NEAREST",
                                       "NEAREST_LINEAR", "LINEAR_NEAREST", "LINEAR_LINEAR"};
constexpr const char* ENVMAP_LIST[] = {"NONE", "IGNORE", "SPHERE"};

// Labels of debug strings 3 to 18, one per combiner field in record order.
constexpr const char* COMBINE_LABELS[] = {
    "CombFuncRGB =",      "CombineFuncAlpha =", "CombineSrc0RGB =",    "CombineSrc1RGB =",
    "CombineSrc2RGB =",   "CombineSrc0Alpha =", "CombineSrc1Alpha =",  "CombineSrc2Alpha =",
    "CombineOp0RGB =",    "CombineOp1RGB =",    "CombineOp2RGB =",     "CombineOp0Alpha =",
    "CombineOp1Alpha =",  "CombineOp2Alpha =",  "CombineScaleRGB =",   "CombineScaleAlpha ="};

// The fields fall into runs: 0 and 1 are functions, 2 to 7 sources, 8 to 13 operands, 14 and 15
// scales. Field 9, labelled CombineOp1RGB, therefore takes the operand names.
std::span<const char* const> combineNames(int i)
{
    if (i < 2) {
        return FUNCTION_LIST;
    }
    if (i < 8) {
        return SOURCE_LIST;
    }
    if (i < 14) {
        return OPERAND_LIST;
    }
    return SCALE_LIST;
}

void readColor(TsgStream& stream, TsgColorRGB& c)
{
    c.r = stream.ReadF32();
    c.g = stream.ReadF32();
    c.b = stream.ReadF32();
}

void writeColor(TsgStream& stream, const TsgColorRGB& c)
{
    stream.WriteF32(c.r);
    stream.WriteF32(c.g);
    stream.WriteF32(c.b);
}

}  // namespace

TsgTexture::TsgTexture()
{
    // IDs follow the order of these calls: 1674 for the correction up to 1681 for the border
    // colour, then 1682 + i for combiner field i, ending at 1697. A colour takes one ID, and a
    // call inserted in between renumbers the later fields. The priority and the GL name get none.
    std::uint32_t uId = FIRST_PARAM_ID;
    InsertField(uId++, &m_iCorrection);
    InsertField(uId++, &m_iApplyMode);
    InsertField(uId++, &m_kBlendColor);
    InsertField(uId++, &m_iUvMode);
    InsertField(uId++, &m_iFilter);
    InsertField(uId++, &m_iMipmap);
    InsertField(uId++, &m_iEnvmap);
    InsertField(uId++, &m_kBorderColor);
    for (int i = 0; i < 16; ++i) {
        InsertField(uId++, CombineField(i));
    }
}

TsgTexture::~TsgTexture()
{
    // Every renderer drops its GL name of the texture.
    TsgRenderer::ReleaseTextureEverywhere(this);
    m_spImage.Reset();
}

const TsgTypeRecord* TsgTexture::getTypeRecord() const { return &TsgTypeOf<TsgTexture>; }

// i must lie in 0 to 15. The switch takes the four single fields, so the tests below it see only 2
// to 13: 6 gives m_aiCombineSrcAlpha[1] and 12 gives m_aiCombineOpAlpha[1].
std::int32_t* TsgTexture::CombineField(int i)
{
    switch (i) {
    case 0:
        return &m_iCombineFuncRGB;
    case 1:
        return &m_iCombineFuncAlpha;
    case 14:
        return &m_iCombineScaleRGB;
    case 15:
        return &m_iCombineScaleAlpha;
    default:
        break;
    }
    if (i < 5) {
        return &m_aiCombineSrcRGB[i - 2];
    }
    if (i < 8) {
        return &m_aiCombineSrcAlpha[i - 5];
    }
    if (i < 11) {
        return &m_aiCombineOpRGB[i - 8];
    }
    return &m_aiCombineOpAlpha[i - 11];
}

void TsgTexture::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    m_iCorrection = stream.ReadI32();
    m_iApplyMode = stream.ReadI32();
    readColor(stream, m_kBlendColor);
    m_iUvMode = stream.ReadI32();
    m_iFilter = stream.ReadI32();
    m_iMipmap = stream.ReadI32();
    m_fPriority = stream.ReadF32();
    // Older streams lack these 80 bytes (4 + 12 + 64), so the fields keep their present values,
    // which are the defaults in a new object. The image link comes last in both layouts and has to
    // be read outside this test.
    if (stream.GetVersion() >= TsgStreamVersion(1, 3)) {
        m_iEnvmap = stream.ReadI32();
        readColor(stream, m_kBorderColor);
        for (int i = 0; i < 16; ++i) {
            *CombineField(i) = stream.ReadI32();
        }
    }
    stream.AddCountedLink<TsgImage>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
}

void TsgTexture::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    m_spImage = stream.GetCountedFromMapAs<TsgImage>(pLink);
}

bool TsgTexture::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    if (m_spImage) {
        stream.Collect(m_spImage.Get());
    }
    return true;
}

// Writes the full layout whatever version the object was loaded from: 36 bytes up to the priority,
// 80 more and the 4-byte link make the 120 of RECORD_SIZE. A change here needs the same change in
// Load.
void TsgTexture::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteI32(m_iCorrection);
    stream.WriteI32(m_iApplyMode);
    writeColor(stream, m_kBlendColor);
    stream.WriteI32(m_iUvMode);
    stream.WriteI32(m_iFilter);
    stream.WriteI32(m_iMipmap);
    stream.WriteF32(m_fPriority);
    stream.WriteI32(m_iEnvmap);
    writeColor(stream, m_kBorderColor);
    for (int i = 0; i < 16; ++i) {
        stream.WriteI32(*CombineField(i));
    }
    stream.WriteLink(m_spImage.Get());
}

std::size_t TsgTexture::GetStreamedSize() const { return TsgObject::GetStreamedSize() + RECORD_SIZE; }

std::size_t TsgTexture::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgTexture) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

void TsgTexture::UpdateForTime(float fTime)
{
    TsgUpdateControllers(this, fTime);
    if (m_spImage) {
        m_spImage->UpdateForTime(fTime);
    }
}

int TsgTexture::ExposeToHost(TsgHostContext* pContext)
{
    // The result is 0 here as it is on success, so callers cannot tell whether a parameter was
    // made.
    if (!m_spImage || pContext == nullptr || pContext->m_pParams == nullptr) {
        return 0;
    }
    const char* sName = GetName();
    const std::int32_t iGroup = pContext->m_pParams->group_for_name(sName != nullptr ? sName : "?");
    m_spImage->CreateHostParameter(pContext, iGroup);
    return 0;
}

TsgObject* TsgTexture::FindByName(const char* sName)
{
    if (TsgObject* pFound = TsgObject::FindByName(sName)) {
        return pFound;
    }
    return m_spImage ? m_spImage->FindByName(sName) : nullptr;
}

// Unlike FindByName, this goes on to the image after a match, so a texture and an image of the
// same name can both be collected.
void TsgTexture::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgObject::CollectNamed(sName, aFound);
    if (m_spImage) {
        m_spImage->CollectByName(sName, aFound);
    }
}

TsgStringTreePtr TsgTexture::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgTexture::ExpandStringTree, this, &TsgTypeOf<TsgTexture>);
    }
    // The 26 strings are the type name, 2 modes, the combiner fields at 3 to 18, 4 more modes at
    // 19 to 22 and 3 plain values. The image gets a child slot only when there is one.
    auto pTree = std::make_unique<TsgStringTree>(26, 0, m_spImage ? 2 : 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgTexture>.GetName(), GetName()));
    // When the formatter returns no text, the string stays unset but keeps its place, so the
    // numbers of the others do not move.
    auto setEnum = [&](int iString, std::int32_t iValue, std::span<const char* const> aNames, const char* sLabel) {
        if (TsgText text = TsgFormatEnumName(iValue, aNames, sLabel)) {
            pTree->SetString(iString, std::move(text));
        }
    };
    setEnum(1, m_iCorrection, CORRECTION_LIST, "correction =");
    setEnum(2, m_iApplyMode, APPLY_LIST, "apply =");
    for (int i = 0; i < 16; ++i) {
        setEnum(3 + i, *CombineField(i), combineNames(i), COMBINE_LABELS[i]);
    }
    setEnum(19, m_iUvMode, UV_LIST, "uv mode =");
    setEnum(20, m_iFilter, FILTER_LIST, "filter =");
    setEnum(21, m_iMipmap, MIPMAP_LIST, "mipmap =");
    setEnum(22, m_iEnvmap, ENVMAP_LIST, "envmap =");
    pTree->SetString(23, TsgFormatColorRGB(m_kBlendColor, "blend color ="));
    pTree->SetString(24, TsgFormatFloat("priority =", m_fPriority));
    pTree->SetString(25, TsgFormatColorRGB(m_kBorderColor, "border color ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    if (m_spImage) {
        pTree->SetChild(1, m_spImage->BuildStringTree(false));
    }
    return pTree;
}

TsgStringTreePtr TsgTexture::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    // The qualified call builds this class's tree even for an object of a derived class.
    auto* pTexture = TsgObject::CastTo<TsgTexture>(pObject);
    return pTexture == nullptr ? nullptr : pTexture->TsgTexture::BuildStringTree(bFull);
}

void TsgTexture::SetImage(TsgImage* pImage)
{
    // Tested before the assignment, so a refusal keeps the earlier image; nothing is returned, and
    // GetImage shows the outcome.
    if (TsgMayHold(this, pImage, false)) {
        m_spImage = pImage;
    }
}
