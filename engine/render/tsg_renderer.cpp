/*
 * Provides the part of a renderer that needs no graphics context: output rectangle, camera,
 * texture-unit reservations, the list of live renderers and the values of engine shader constants.
 * A resolved TsgRenderStateSet enters through ApplyStateSet, which casts each entry to its class
 * and passes it to the virtual apply operation a concrete renderer implements; ApplyDefaultStates
 * does the same from defaultStateTable. Construction puts a renderer on the live list and
 * destruction takes it off, so the static functions can reach each one when a texture or CgFX
 * state dies.
 */
#include "engine/render/tsg_renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_shader.h"

#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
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

// Head of a list linked through m_pNextLive. The pointers are not counted and nothing here locks
// them, so creating, destroying and walking renderers must not overlap.
TsgRenderer* s_pFirstLive = nullptr;

}  // namespace

// One factor is widened before multiplying, so the product is formed in 64 bits: 65536 x 65536
// gives 4294967296 instead of overflowing.
TsgRenderer::TsgRenderer(std::int32_t iWidth, std::int32_t iHeight)
    : m_iWidth(iWidth), m_iHeight(iHeight), m_iPixelCount(std::int64_t{iWidth} * iHeight)
{
    m_pNextLive = s_pFirstLive;
    s_pFirstLive = this;
}

TsgRenderer::~TsgRenderer()
{
    // Let go while the renderer is still listed, so that anything dying with the camera can still
    // find it by walking the list. Virtual calls made on it at this stage reach the base versions.
    m_spCamera = nullptr;
    // Walks the links rather than the renderers, so the head needs no special case. With C, B, A
    // listed, removing B makes C's link point to A, and removing C makes s_pFirstLive point to B.
    for (TsgRenderer** ppLink = &s_pFirstLive; *ppLink != nullptr; ppLink = &(*ppLink)->m_pNextLive) {
        if (*ppLink == this) {
            *ppLink = m_pNextLive;
            break;
        }
    }
}

TsgRenderer* TsgRenderer::GetFirstLive() { return s_pFirstLive; }

void TsgRenderer::ReleaseTextureEverywhere(TsgTexture* pTexture)
{
    // The next link is read after the call, so a ReleaseTexture override must not destroy the
    // renderer it runs on.
    for (TsgRenderer* pRenderer = s_pFirstLive; pRenderer != nullptr; pRenderer = pRenderer->GetNextLive()) {
        pRenderer->ReleaseTexture(pTexture);
    }
}

// Compares addresses and never looks into the state, so it can be called while the state is being
// destroyed.
void TsgRenderer::ForgetCgFXStateEverywhere(const TsgCgFXState* pState)
{
    for (TsgRenderer* pRenderer = s_pFirstLive; pRenderer != nullptr; pRenderer = pRenderer->m_pNextLive) {
        if (pRenderer->m_pCurrentCgFXState == pState) {
            pRenderer->m_pCurrentCgFXState = nullptr;
        }
    }
}
TsgRenderer* TsgRenderer::GetNextLive() const { return m_pNextLive; }

void TsgRenderer::AttachCamera(TsgCamera* pCamera, TsgSmartPointer<TsgCamera>& spPrevious)
{
    // Keeps the old camera alive when m_spCamera drops its reference. The caller's pointer is
    // written last because it may hold the only other reference to the new camera, which
    // m_spCamera has taken by then.
    TsgSmartPointer<TsgCamera> spOld = m_spCamera;
    if (pCamera != m_spCamera.Get()) {
        m_spCamera = pCamera;
    }
    spPrevious = spOld;
}

void TsgRenderer::SetOrigin(std::int32_t iX, std::int32_t iY)
{
    // One negative coordinate rejects the pair, so the origin is never half updated.
    if (iX >= 0 && iY >= 0) {
        m_iOriginX = iX;
        m_iOriginY = iY;
    }
}

void TsgRenderer::BindShaders(TsgObject* pVertexShader, TsgObject* pPixelShader)
{
    // An object of another class casts to none and therefore asks for that kind to be unbound.
    BindVertexShader(TsgObject::CastTo<TsgVertexShader>(pVertexShader));
    BindPixelShader(TsgObject::CastTo<TsgPixelShader>(pPixelShader));
}

// The origin stays put; only the size, the pixel count and the camera's screen size change, and
// they must change together.
void TsgRenderer::SetSize(std::int32_t iWidth, std::int32_t iHeight)
{
    if (iWidth <= 0 || iHeight <= 0) {
        return;
    }
    m_iWidth = iWidth;
    m_iHeight = iHeight;
    m_iPixelCount = std::int64_t{iWidth} * iHeight;
    if (m_spCamera) {
        m_spCamera->SetScreenSize(static_cast<float>(iWidth), static_cast<float>(iHeight));
    }
}

void TsgRenderer::SetRectangle(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom)
{
    // The differences are taken in 64 bits because 32 could overflow: left -1 and right 2147483647
    // give 2147483648, which the check below rejects.
    const std::int64_t iWidth = std::int64_t{iRight} - iLeft;
    const std::int64_t iHeight = std::int64_t{iBottom} - iTop;
    if (iWidth <= 0 || iHeight <= 0 || iWidth > INT32_MAX || iHeight > INT32_MAX) {
        return;
    }
    // Edges 10, 20, 650, 500 give origin (10, 20) and size 640 x 480. Unlike SetOrigin, this
    // accepts negative left and top edges.
    m_iOriginX = iLeft;
    m_iOriginY = iTop;
    m_iWidth = static_cast<std::int32_t>(iWidth);
    m_iHeight = static_cast<std::int32_t>(iHeight);
    m_iPixelCount = std::int64_t{m_iWidth} * m_iHeight;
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
        // An explicit request is checked against the fixed maximum of 4, not against
        // m_iTextureUnitCount, so unit 3 can be reserved even when the renderer uses two.
        if (iUnit >= MAX_TEXTURE_UNITS || IsTextureUnitReserved(iUnit)) {
            return -1;
        }
        m_uReservedUnits |= 1u << iUnit;
        return iUnit;
    }
    // With 8 units in use the search starts at 3, the last unit the mask covers; with 2 units and
    // unit 1 taken it returns 0. While the count is still 0 it starts at -1 and finds nothing.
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
    // The range check also keeps the shift below the width of the mask. Freeing a unit that is not
    // reserved changes nothing.
    if (iUnit >= 0 && iUnit < MAX_TEXTURE_UNITS) {
        m_uReservedUnits &= ~(1u << iUnit);
    }
}

bool TsgRenderer::IsTextureUnitReserved(std::int32_t iUnit) const
{
    // An index outside 0 to 3 counts as not reserved, so callers that need a valid unit must check
    // the range themselves.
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

void TsgRenderer::GetModelViewMatrix(float afOut[16]) const
{
    for (int i = 0; i < 16; ++i) {
        // The diagonal of a 4 x 4 matrix lies at 0, 5, 10 and 15, the multiples of 5, in row and
        // column order alike.
        afOut[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
}

TsgEffectSink& TsgRenderer::BeginEffectGeometry(const TsgEffectLook&, TsgEffectMatrices& kSaved)
{
    // Both matrices come from the same virtual call, so an override of GetModelViewMatrix alone
    // changes what is saved here.
    GetModelViewMatrix(kSaved.m_afModelView);
    GetModelViewMatrix(kSaved.m_afView);
    // Takes the geometry and draws none of it.
    class NoSink final : public TsgEffectSink {
    public:
        void Begin(std::uint32_t) override {}
        void End() override {}
        void Color(float, float, float, float) override {}
        void Normal(const TsgVector3f&) override {}
        void TexCoord(float, float) override {}
        void Vertex(const TsgVector3f&) override {}
    };
    // The sink has no data, so one instance can serve all renderers, and being static it outlives
    // the returned reference.
    static NoSink s_kNone;
    return s_kNone;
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
    // Counts the base part, the name and its terminator; what a derived renderer adds is not
    // included.
    return sizeof(TsgRenderer) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

void TsgRenderer::ApplyStateSet(const TsgRenderStateSet& aStates)
{
    if (m_bStateOverride) {
        return;
    }
    if (!m_bSkipAlpha) {
        // An entry that is empty or of another class arrives as none, so the apply operations have
        // to accept a null pointer.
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
    // Cull goes before dither here, the reverse of ApplyStateSet; the override and skip flags act
    // the same in both.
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

TsgStringTreePtr TsgRenderer::BuildStringTree(bool bFull)
{
    if (!bFull) {
        // The short form holds only the callback and the object; the strings are made when
        // ExpandStringTree is asked for the full tree.
        return std::make_unique<TsgStringTree>(&TsgRenderer::ExpandStringTree, this, getTypeRecord());
    }
    // Must agree with the SetChild calls below: slot 1 exists only when there is a camera to fill
    // it.
    const int iChildren = m_spCamera ? 2 : 1;
    auto pTree = std::make_unique<TsgStringTree>(4, 0, iChildren, 0);
    pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_iWidth, "width ="));
    pTree->SetString(2, TsgFormatInt(m_iHeight, "height ="));
    pTree->SetString(3, TsgFormatColorRGB(m_kBackgroundColor, "background color ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    if (m_spCamera) {
        pTree->SetChild(1, m_spCamera->BuildStringTree(false));
    }
    return pTree;
}

TsgStringTreePtr TsgRenderer::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pRenderer = TsgObject::CastTo<TsgRenderer>(pObject);
    // Qualified so that this class's level is built, not an override's.
    return pRenderer == nullptr ? nullptr : pRenderer->TsgRenderer::BuildStringTree(bFull);
}

TsgObject* TsgRenderer::FindByName(const char* sName)
{
    // The renderer's own match wins over the camera's, and the result is none when neither has the
    // name.
    if (TsgObject* pFound = TsgObject::FindByName(sName)) {
        return pFound;
    }
    return m_spCamera ? m_spCamera->FindByName(sName) : nullptr;
}

void TsgRenderer::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgObject::CollectNamed(sName, aFound);
    if (m_spCamera) {
        m_spCamera->CollectByName(sName, aFound);
    }
}

namespace {

// Writes the first four floats only; the other twelve keep the caller's values.
void put4(float afOut[16], float a, float b, float c, float d)
{
    afOut[0] = a;
    afOut[1] = b;
    afOut[2] = c;
    afOut[3] = d;
}

// In homogeneous coordinates w is 1 for positions, which translations move, and 0 for directions,
// which they do not.
void putVector(float afOut[16], const TsgVector3f& v, float w) { put4(afOut, v.x, v.y, v.z, w); }

void putColor(float afOut[16], const TsgColorRGB& c, float a) { put4(afOut, c.r, c.g, c.b, a); }

}  // namespace

void TsgRenderer::GetShaderConstantValue(float afOut[16], const TsgRenderStateSet* pSet, std::int32_t iType,
                                         std::int32_t iOption)
{
    // Types 0 to 7 except 3 read the camera, 8 and 9 the fog, 10 to 14 the material and 15 to 21 a
    // light. Missing fog or material leaves afOut untouched, whereas a missing light writes fixed
    // values.
    const TsgCamera* pCamera = m_spCamera.Get();
    const TsgVector3f vZero;
    // The unused pointer argument only tells the compiler which class T is; callers pass a typed
    // null.
    auto state = [pSet]<class T>(int iStateType, T*) -> T* {
        return pSet != nullptr ? TsgObject::CastTo<T>((*pSet)[static_cast<std::size_t>(iStateType)].Get()) : nullptr;
    };
    const TsgLight* pLight = nullptr;
    // The option is the light's index and matters to these types alone. An index out of range
    // leaves pLight at none, which leads to the fallback values below.
    if (iType >= 15 && iType <= 21 && iOption >= 0 && iOption < TsgLightState::MAX_LIGHTS) {
        if (TsgLightState* pLights = state(TsgRenderState::LIGHT, static_cast<TsgLightState*>(nullptr))) {
            pLight = pLights->GetLight(iOption);
        }
    }
    const TsgFogState* pFog = state(TsgRenderState::FOG, static_cast<TsgFogState*>(nullptr));
    const TsgMaterialState* pMaterial = state(TsgRenderState::MATERIAL, static_cast<TsgMaterialState*>(nullptr));
    switch (iType) {
    // The matrix types 4 to 7 share the camera location in this base version, so a renderer that
    // has matrices must handle them in its override.
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
        putVector(afOut, pCamera != nullptr ? pCamera->GetLocation() : vZero, 1.0f);
        break;
    case 1:
        putVector(afOut, pCamera != nullptr ? pCamera->GetUp() : vZero, 0.0f);
        break;
    case 2:
        putVector(afOut, pCamera != nullptr ? pCamera->GetLeft() : vZero, 0.0f);
        break;
    case 8:
        if (pFog != nullptr) {
            putColor(afOut, pFog->GetColor(), 1.0f);
        }
        break;
    case 9:
        if (pFog != nullptr) {
            // The enabled flag travels as 1 or 0 in the fourth float, letting a shader scale the
            // fog by it instead of branching.
            put4(afOut, pFog->GetStart(), pFog->GetEnd(), pFog->GetDensity(), pFog->IsEnabled() ? 1.0f : 0.0f);
        }
        break;
    case 10:
    case 11:
    case 12:
    case 13:
        if (pMaterial != nullptr) {
            const TsgColorRGB& c = iType == 10   ? pMaterial->GetEmissive()
                                   : iType == 11 ? pMaterial->GetAmbient()
                                   : iType == 12 ? pMaterial->GetDiffuse()
                                                 : pMaterial->GetSpecular();
            // The fourth float is written back unchanged: the material's alpha is not supplied
            // here, so the caller's value stands.
            put4(afOut, c.r, c.g, c.b, afOut[3]);
        }
        break;
    case 14:
        if (pMaterial != nullptr) {
            // Only the first float is set; the remaining three keep what the caller put there.
            afOut[0] = pMaterial->GetShininess();
        }
        break;
    case 15:
        // The const_cast merely satisfies CastTo, which is given a non-const pointer; the light is
        // only read.
        if (auto* pPoint = TsgObject::CastTo<TsgPointLight>(const_cast<TsgLight*>(pLight))) {
            putVector(afOut, pPoint->GetLocation(), 1.0f);
        } else {
            put4(afOut, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        break;
    case 16:
        // Both classes have a direction but are cast separately; any other light, or none, yields
        // the x axis.
        if (auto* pDirectional = TsgObject::CastTo<TsgDirectionalLight>(const_cast<TsgLight*>(pLight))) {
            putVector(afOut, pDirectional->GetDirection(), 0.0f);
        } else if (auto* pSpot = TsgObject::CastTo<TsgSpotLight>(const_cast<TsgLight*>(pLight))) {
            putVector(afOut, pSpot->GetDirection(), 0.0f);
        } else {
            put4(afOut, 1.0f, 0.0f, 0.0f, 0.0f);
        }
        break;
    case 17:
    case 18:
    case 19:
        // A light that is switched off counts as black here, while its position, direction, cone
        // and attenuation are still reported.
        if (pLight != nullptr && pLight->IsOn()) {
            putColor(afOut, iType == 17 ? pLight->GetAmbient() : iType == 18 ? pLight->GetDiffuse() : pLight->GetSpecular(),
                     1.0f);
        } else {
            put4(afOut, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        break;
    case 20:
        if (auto* pSpot = TsgObject::CastTo<TsgSpotLight>(const_cast<TsgLight*>(pLight))) {
            const float fAngle = pSpot->GetAngle();
            // Cosine and sine are supplied ready-made, with the angle in radians: 0.5 gives about
            // 0.878 and 0.479. The fallback 0, 1, 0, 1 is the same layout for angle 0 and exponent
            // 1.
            put4(afOut, fAngle, std::cos(fAngle), std::sin(fAngle), pSpot->GetExponent());
        } else {
            put4(afOut, 0.0f, 1.0f, 0.0f, 1.0f);
        }
        break;
    case 21:
        if (pLight != nullptr) {
            // Intensity rides in the fourth float behind the three attenuation factors. Without a
            // light all four are 0, so a shader dividing by the attenuation sum has to allow for
            // that.
            put4(afOut, pLight->GetConstantAttenuation(), pLight->GetLinearAttenuation(),
                 pLight->GetQuadraticAttenuation(), pLight->GetIntensity());
        } else {
            put4(afOut, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        break;
    default:
        // 3 has no engine value; 22 and 23 are never evaluated.
        break;
    }
}
