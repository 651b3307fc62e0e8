#include "engine/render/tsg_renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "engine/core/tsg_camera.h"

#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"

namespace {

// The set's entry of type t, as that type's class (none when it is not).
template <class T>
T* entryOf(const TsgRenderStateSet& aStates, int t)
{
    return TsgObject::CastTo<T>(aStates[static_cast<std::size_t>(t)].Get());
}

// The default state of type t, as that type's class.
template <class T>
T* defaultOf(int t)
{
    return TsgObject::CastTo<T>(defaultStateTable[t]);
}

TsgRenderer* s_pFirstLive = nullptr;

// A texture going away takes its GL names with it in every renderer.
void releaseTextureEverywhere(TsgTexture* pTexture)
{
    for (TsgRenderer* pRenderer = s_pFirstLive; pRenderer != nullptr; pRenderer = pRenderer->GetNextLive()) {
        pRenderer->ReleaseTexture(pTexture);
    }
}

const bool s_bTextureReleaseInstalled = (TsgTexture::SetGLNameRelease(&releaseTextureEverywhere), true);

}  // namespace

TsgRenderer::TsgRenderer(std::int32_t iWidth, std::int32_t iHeight)
    : m_iWidth(iWidth), m_iHeight(iHeight), m_iPixelCount(iWidth * iHeight)
{
    m_pNextLive = s_pFirstLive;
    s_pFirstLive = this;
}

TsgRenderer::~TsgRenderer()
{
    m_spCamera = nullptr;
    for (TsgRenderer** ppLink = &s_pFirstLive; *ppLink != nullptr; ppLink = &(*ppLink)->m_pNextLive) {
        if (*ppLink == this) {
            *ppLink = m_pNextLive;
            break;
        }
    }
}

TsgRenderer* TsgRenderer::GetFirstLive() { return s_pFirstLive; }
TsgRenderer* TsgRenderer::GetNextLive() const { return m_pNextLive; }

void TsgRenderer::AttachCamera(TsgCamera* pCamera, TsgSmartPointer<TsgCamera>& spPrevious)
{
    TsgSmartPointer<TsgCamera> spOld = m_spCamera;
    if (pCamera != m_spCamera.Get()) {
        m_spCamera = pCamera;
    }
    spPrevious = spOld;
}

void TsgRenderer::SetOrigin(std::int32_t iX, std::int32_t iY)
{
    if (iX >= 0 && iY >= 0) {
        m_iOriginX = iX;
        m_iOriginY = iY;
    }
}

void TsgRenderer::SetSize(std::int32_t iWidth, std::int32_t iHeight)
{
    if (iWidth <= 0 || iHeight <= 0) {
        return;
    }
    m_iWidth = iWidth;
    m_iHeight = iHeight;
    m_iPixelCount = iWidth * iHeight;
    if (m_spCamera) {
        m_spCamera->SetScreenSize(static_cast<float>(iWidth), static_cast<float>(iHeight));
    }
}

void TsgRenderer::SetRectangle(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom)
{
    const std::int64_t iWidth = std::int64_t{iRight} - iLeft;
    const std::int64_t iHeight = std::int64_t{iBottom} - iTop;
    if (iWidth <= 0 || iHeight <= 0 || iWidth > INT32_MAX || iHeight > INT32_MAX) {
        return;
    }
    m_iOriginX = iLeft;
    m_iOriginY = iTop;
    m_iWidth = static_cast<std::int32_t>(iWidth);
    m_iHeight = static_cast<std::int32_t>(iHeight);
    m_iPixelCount = m_iWidth * m_iHeight;
    if (m_spCamera) {
        m_spCamera->SetScreenSize(static_cast<float>(m_iWidth), static_cast<float>(m_iHeight));
    }
}

void TsgRenderer::UnbindShaders()
{
    BindVertexShader(nullptr);
    BindPixelShader(nullptr);
}

std::int32_t TsgRenderer::ReserveTextureUnit(std::int32_t iUnit)
{
    if (iUnit >= 0) {
        if (iUnit >= MAX_TEXTURE_UNITS || IsTextureUnitReserved(iUnit)) {
            return -1;
        }
        m_uReservedUnits |= 1u << iUnit;
        return iUnit;
    }
    for (std::int32_t i = std::min(m_iTextureUnitCount - 1, MAX_TEXTURE_UNITS - 1); i >= 0; --i) {
        if (!IsTextureUnitReserved(i)) {
            m_uReservedUnits |= 1u << i;
            return i;
        }
    }
    return -1;
}

void TsgRenderer::FreeTextureUnit(std::int32_t iUnit)
{
    if (iUnit >= 0 && iUnit < MAX_TEXTURE_UNITS) {
        m_uReservedUnits &= ~(1u << iUnit);
    }
}

bool TsgRenderer::IsTextureUnitReserved(std::int32_t iUnit) const
{
    return iUnit >= 0 && iUnit < MAX_TEXTURE_UNITS && (m_uReservedUnits & (1u << iUnit)) != 0;
}

bool TsgRenderer::HasExtensionWord(const char* sList, const char* sName)
{
    if (sList == nullptr || sName == nullptr || *sName == '\0') {
        return false;
    }
    // Only the first occurrence counts, as the probe has always done.
    const char* pMatch = std::strstr(sList, sName);
    if (pMatch == nullptr) {
        return false;
    }
    const char cNext = pMatch[std::strlen(sName)];
    return cNext == ' ' || cNext == '\0';
}

bool TsgRenderer::HasGLExtension(const char* sName) const
{
    if (sName == nullptr || *sName == '\0') {
        return false;
    }
    return HasExtensionWord(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), sName);
}

const TsgTypeRecord* TsgRenderer::getTypeRecord() const { return &TsgTypeOf<TsgRenderer>; }

void TsgRenderer::Load(TsgStream&, TsgStreamLink*) {}
void TsgRenderer::ResolveLinks(TsgStream&, TsgStreamLink*) {}
bool TsgRenderer::CollectForSave(TsgStream&) { return false; }
void TsgRenderer::Save(TsgStream&) const {}
std::size_t TsgRenderer::GetStreamedSize() const { return 0; }

std::size_t TsgRenderer::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgRenderer) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

void TsgRenderer::ApplyStateSet(const TsgRenderStateSet& aStates)
{
    if (m_bStateOverride) {
        return;
    }
    if (!m_bSkipAlpha) {
        ApplyAlphaState(entryOf<TsgAlphaState>(aStates, TsgRenderState::ALPHA));
    }
    if (!m_bSkipBlending) {
        applyBlendingState(entryOf<TsgBlendingState>(aStates, TsgRenderState::BLENDING));
    }
    ApplyDitherState(entryOf<TsgDitherState>(aStates, TsgRenderState::DITHER));
    ApplyCullState(entryOf<TsgCullState>(aStates, TsgRenderState::CULL));
    applyFogState(entryOf<TsgFogState>(aStates, TsgRenderState::FOG));
    applyLightState(entryOf<TsgLightState>(aStates, TsgRenderState::LIGHT));
    applyMaterialState(entryOf<TsgMaterialState>(aStates, TsgRenderState::MATERIAL));
    ApplyPolygonOffsetState(entryOf<TsgPolygonOffsetState>(aStates, TsgRenderState::POLYGON_OFFSET));
    ApplyShadeState(entryOf<TsgShadeState>(aStates, TsgRenderState::SHADE));
    if (!m_bSkipTexture) {
        ApplyTextureState(entryOf<TsgTextureState>(aStates, TsgRenderState::TEXTURE));
    }
    ApplyVertexColorState(entryOf<TsgVertexColorState>(aStates, TsgRenderState::VERTEX_COLOR));
    ApplyWireframeState(entryOf<TsgWireframeState>(aStates, TsgRenderState::WIREFRAME));
    ApplyZBufferState(entryOf<TsgZBufferState>(aStates, TsgRenderState::ZBUFFER));
    ApplyCgFXState(entryOf<TsgCgFXState>(aStates, TsgRenderState::CGFX));
}

void TsgRenderer::ApplyDefaultStates()
{
    if (m_bStateOverride) {
        return;
    }
    if (!m_bSkipAlpha) {
        ApplyAlphaState(defaultOf<TsgAlphaState>(TsgRenderState::ALPHA));
    }
    if (!m_bSkipBlending) {
        applyBlendingState(defaultOf<TsgBlendingState>(TsgRenderState::BLENDING));
    }
    ApplyCullState(defaultOf<TsgCullState>(TsgRenderState::CULL));
    ApplyDitherState(defaultOf<TsgDitherState>(TsgRenderState::DITHER));
    applyFogState(defaultOf<TsgFogState>(TsgRenderState::FOG));
    applyLightState(defaultOf<TsgLightState>(TsgRenderState::LIGHT));
    applyMaterialState(defaultOf<TsgMaterialState>(TsgRenderState::MATERIAL));
    ApplyPolygonOffsetState(defaultOf<TsgPolygonOffsetState>(TsgRenderState::POLYGON_OFFSET));
    ApplyShadeState(defaultOf<TsgShadeState>(TsgRenderState::SHADE));
    if (!m_bSkipTexture) {
        ApplyTextureState(defaultOf<TsgTextureState>(TsgRenderState::TEXTURE));
    }
    ApplyVertexColorState(defaultOf<TsgVertexColorState>(TsgRenderState::VERTEX_COLOR));
    ApplyWireframeState(defaultOf<TsgWireframeState>(TsgRenderState::WIREFRAME));
    ApplyZBufferState(defaultOf<TsgZBufferState>(TsgRenderState::ZBUFFER));
    ApplyCgFXState(defaultOf<TsgCgFXState>(TsgRenderState::CGFX));
}
