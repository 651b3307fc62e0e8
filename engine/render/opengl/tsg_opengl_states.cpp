// The render states as OpenGL state: each enumerated field indexes a fixed
// table of enumerants.
#include <GL/glew.h>

#include "engine/cameras_lights/tsg_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/render/opengl/tsg_gl_entry.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"

namespace {

// The stored function number is the index here, in the order of TsgAlphaState::TestFunction: 3 is
// LEQUAL and picks GL_LEQUAL. The alpha test and the depth test share the table, so reordering it
// changes both.
const GLenum COMPARE_FUNCTIONS[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum BLEND_EQUATIONS[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
// The destination factors are the first 14 of these.
const GLenum BLEND_FACTORS[] = {GL_ZERO,
                                GL_ONE,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_DST_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_CONSTANT_COLOR,
                                GL_ONE_MINUS_CONSTANT_COLOR,
                                GL_CONSTANT_ALPHA,
                                GL_ONE_MINUS_CONSTANT_ALPHA,
                                GL_SRC_ALPHA_SATURATE};
const GLenum FRONT_FACES[] = {GL_CCW, GL_CW};
const GLenum CULL_FACES[] = {GL_FRONT, GL_BACK};
const GLint FOG_MODES[] = {GL_LINEAR, GL_EXP, GL_EXP2};
const GLenum FOG_HINTS[] = {GL_FASTEST, GL_NICEST};
const GLenum SHADE_MODELS[] = {GL_FLAT, GL_SMOOTH};
const GLenum COLOR_MATERIAL_MODES[] = {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};
const GLenum COLOR_MATERIAL_FACES[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
const GLenum PERSPECTIVE_HINTS[] = {GL_FASTEST, GL_NICEST};
// ApplyTexture indexes this table without pick, after its own check that the mode lies between
// REPLACE and BLEND. The add and combine modes are set there by name, because they depend on what
// the context supports.
const GLint ENV_MODES[] = {GL_REPLACE, GL_DECAL, GL_MODULATE, GL_BLEND, GL_ADD, GL_COMBINE};
const GLint COMBINE_FUNCTIONS[] = {GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE,
                                   GL_DOT3_RGB, GL_DOT3_RGBA};
const GLint COMBINE_SOURCES[] = {GL_TEXTURE, GL_PRIMARY_COLOR, GL_CONSTANT, GL_PREVIOUS};
const GLint COMBINE_OPERANDS[] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// OpenGL accepts no texture environment scales but 1, 2 and 4, so the states store an index and
// not the factor: index 2 gives 4.0.
const GLfloat COMBINE_SCALES[] = {1.0f, 2.0f, 4.0f};
const GLint MAG_FILTERS[] = {GL_NEAREST, GL_LINEAR};
// By the mipmap setting.
const GLint MIN_FILTERS[] = {GL_NEAREST,
                             GL_NEAREST,
                             GL_LINEAR,
                             GL_NEAREST_MIPMAP_NEAREST,
                             GL_NEAREST_MIPMAP_LINEAR,
                             GL_LINEAR_MIPMAP_NEAREST,
                             GL_LINEAR_MIPMAP_LINEAR};

// The table's entry; the states keep their fields inside the tables, so an
// index outside one is a corrupt state and falls back to the first entry.
template <class T, std::size_t N>
T pick(const T (&aTable)[N], std::int32_t iIndex, std::size_t uLimit = N)
{
    // A uLimit below N shuts out the tail of a table and must never exceed N. Index 14 of
    // BLEND_FACTORS gives GL_SRC_ALPHA_SATURATE with the default limit of 15, but with a limit of
    // 14 it falls back to GL_ZERO.
    return iIndex >= 0 && static_cast<std::size_t>(iIndex) < uLimit ? aTable[iIndex] : aTable[0];
}

// OpenGL refuses shininess and spot exponents outside [0, 128] with an
// error and keeps the old value; an animated value past the ends takes the
// end instead.
GLfloat clamp128(float f)
{
    // Callers multiply a stored fraction by 128 first: 0.25 arrives as 32 and stays, 1.5 arrives
    // as 192 and becomes 128. A NaN fails both comparisons and ends as 0.
    return f > 128.0f ? 128.0f : (f >= 0.0f ? f : 0.0f);
}

// Fog density and light attenuation below 0 are refused the same way.
GLfloat nonNegative(float f)
{
    return f >= 0.0f ? f : 0.0f;
}

// Cut-offs are [0, 90] or exactly 180 (no cone); beyond 90 the cone is
// opened fully.
GLfloat spotCutoff(float f)
{
    // 45 is kept, 120 becomes 180 and -5 becomes 0. A NaN fails both tests and also gives 0.
    if (f >= 0.0f && f <= 90.0f) {
        return f;
    }
    return f > 90.0f ? 180.0f : 0.0f;
}

void setEnabled(GLenum eCap, bool bOn)
{
    if (bOn) {
        glEnable(eCap);
    } else {
        glDisable(eCap);
    }
}

// The OpenGL vector calls used here read four floats, so the alpha is passed separately and the
// output must have room for four.
void color4(const TsgColorRGB& k, float fAlpha, GLfloat afOut[4])
{
    afOut[0] = k.r;
    afOut[1] = k.g;
    afOut[2] = k.b;
    afOut[3] = fAlpha;
}

}  // namespace

// A null state leaves OpenGL as the previous state set it. The other fixed-pipeline states in this
// unit treat null the same way.
void TsgOpenGLRenderer::ApplyAlphaState(TsgAlphaState* pState)
{
    if (pState == nullptr) {
        return;
    }
    if (pState->IsTestEnabled()) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(pick(COMPARE_FUNCTIONS, pState->GetTestFunction()), pState->GetReference());
    } else {
        // The function and reference are left as they were, since they have no effect while the
        // test is off. Enabling the test sends both again.
        glDisable(GL_ALPHA_TEST);
    }
}

void TsgOpenGLRenderer::applyBlendingState(TsgBlendingState* pState)
{
    if (pState == nullptr) {
        return;
    }
    // With blending off the equation, factors and constant colour are not used, so they are not
    // sent. The enabled path sets them again each time.
    if (!pState->IsEnabled()) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Both are 1.4 entry points; a context without them keeps its equation
    // and constant colour.
    if (glBlendEquation != nullptr) {
        glBlendEquation(pick(BLEND_EQUATIONS, pState->GetEquation()));
    }
    // The limit of 14 applies to the destination alone: a stored factor of 14 means
    // GL_SRC_ALPHA_SATURATE as source but falls back to GL_ZERO as destination.
    glBlendFunc(pick(BLEND_FACTORS, pState->GetSrcFactor()), pick(BLEND_FACTORS, pState->GetDstFactor(), 14));
    if (glBlendColor != nullptr) {
        // The four GL_CONSTANT factors read this colour and alpha; with other factors the call has
        // no visible effect.
        const TsgColorRGB& k = pState->GetConstantColor();
        glBlendColor(k.r, k.g, k.b, pState->GetConstantAlpha());
    }
}

void TsgOpenGLRenderer::ApplyCullState(TsgCullState* pState)
{
    if (pState == nullptr) {
        return;
    }
    setEnabled(GL_CULL_FACE, pState->IsEnabled());
    glFrontFace(pick(FRONT_FACES, pState->GetFrontFace()));
    const GLenum eFace = pick(CULL_FACES, pState->GetCullFace());
    // Reversal swaps the culled side and leaves the winding set above alone. A state that culls
    // GL_BACK then culls GL_FRONT, while the same polygons still count as front-facing.
    if (m_bReverseCull) {
        glCullFace(eFace == GL_BACK ? GL_FRONT : GL_BACK);
    } else {
        glCullFace(eFace);
    }
}

void TsgOpenGLRenderer::ApplyDitherState(TsgDitherState* pState)
{
    if (pState != nullptr) {
        setEnabled(GL_DITHER, pState->IsEnabled());
    }
}

void TsgOpenGLRenderer::applyFogState(TsgFogState* pState)
{
    if (pState == nullptr) {
        return;
    }
    if (!pState->IsEnabled()) {
        glDisable(GL_FOG);
        return;
    }
    // Start and end matter to GL_LINEAR only and the density to the two exponential modes only.
    // All are sent whatever the mode, so no value of an earlier fog state can remain in use.
    glEnable(GL_FOG);
    glFogf(GL_FOG_START, pState->GetStart());
    glFogf(GL_FOG_END, pState->GetEnd());
    GLfloat afColor[4];
    color4(pState->GetColor(), 1.0f, afColor);
    glFogfv(GL_FOG_COLOR, afColor);
    glFogf(GL_FOG_DENSITY, nonNegative(pState->GetDensity()));
    glFogi(GL_FOG_MODE, pick(FOG_MODES, pState->GetDensityFunction()));
    glHint(GL_FOG_HINT, pick(FOG_HINTS, pState->GetApplyFunction()));
}

// Gives light i of the state the slot GL_LIGHT0 + i, in two steps: a first loop finds out whether
// any light is on, a second fills the slots. A slot remembers what its last light set, so each
// branch below also writes the neutral values for features its light lacks.
void TsgOpenGLRenderer::applyLightState(TsgLightState* pState)
{
    if (pState == nullptr) {
        return;
    }
    const std::int32_t iCount = pState->GetLightCount();
    bool bAnyOn = false;
    for (std::int32_t i = 0; i < iCount; ++i) {
        const TsgLight* pLight = pState->GetLight(i);
        bAnyOn = bAnyOn || (pLight != nullptr && pLight->IsOn());
    }
    // The early return leaves the single light switches as they are. That does no harm, because
    // GL_LIGHTING overrides them and the next call that turns lighting on sets them again.
    if (m_iPassMode == PASS_BUMP || iCount == 0 || !bAnyOn) {
        glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    bool bSeparateSpecular = false;
    const GLfloat afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::int32_t i = 0; i < iCount; ++i) {
        // OpenGL guarantees that GL_LIGHTi equals GL_LIGHT0 + i, so the slot can be computed from
        // the index.
        const GLenum eLight = GL_LIGHT0 + static_cast<GLenum>(i);
        TsgLight* pLight = pState->GetLight(i);
        if (pLight == nullptr || !pLight->IsOn()) {
            glDisable(eLight);
            continue;
        }
        GLfloat af[4];
        const std::int32_t iKind = pLight->GetKind();
        // An ambient light has no position, so it goes into the light model's scene-wide ambient
        // colour and its own slot is switched off.
        if (iKind == TsgLight::AMBIENT) {
            color4(pLight->GetAmbient(), 1.0f, af);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, af);
            glDisable(eLight);
            continue;
        }
        glEnable(eLight);
        // The colour control belongs to the light model and not to a slot, so one light that asks
        // for separate specular turns it on for all of them.
        bSeparateSpecular = bSeparateSpecular || pLight->IsSpecularAfterTexture();
        color4(pLight->GetAmbient(), 1.0f, af);
        // The gloss passes split a light's terms. PASS_GLOSS_FIRST blackens ambient and diffuse
        // and keeps the specular, PASS_GLOSS_SECOND blackens the specular and keeps the other two,
        // so across both passes each term of the slot counts once. In other modes all three are
        // sent.
        glLightfv(eLight, GL_AMBIENT, m_iPassMode == PASS_GLOSS_FIRST ? afBlack : af);
        color4(pLight->GetDiffuse() * pLight->GetIntensity(), 1.0f, af);
        glLightfv(eLight, GL_DIFFUSE, m_iPassMode == PASS_GLOSS_FIRST ? afBlack : af);
        color4(pLight->GetSpecular(), 1.0f, af);
        glLightfv(eLight, GL_SPECULAR, m_iPassMode == PASS_GLOSS_SECOND ? afBlack : af);
        // OpenGL divides the light by constant + linear * d + quadratic * d * d. With 1, 0.5 and 0
        // at distance 2 that is 1 / (1 + 1), half the light.
        if (pLight->IsAttenuateEnabled()) {
            glLightf(eLight, GL_CONSTANT_ATTENUATION, nonNegative(pLight->GetConstantAttenuation()));
            glLightf(eLight, GL_LINEAR_ATTENUATION, nonNegative(pLight->GetLinearAttenuation()));
            glLightf(eLight, GL_QUADRATIC_ATTENUATION, nonNegative(pLight->GetQuadraticAttenuation()));
        } else {
            // 1, 0 and 0 make the divisor 1 at any distance, which removes the attenuation an
            // earlier light may have left in this slot.
            glLightf(eLight, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(eLight, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(eLight, GL_QUADRATIC_ATTENUATION, 0.0f);
        }
        // OpenGL wants the vector towards the light, so the direction is negated, and w = 0 marks
        // it as a direction: a light shining along (0, -1, 0) is sent as (0, 1, 0, 0). Positions
        // and spot directions are transformed by the modelview matrix current at the call, so that
        // matrix must be in place before this method runs.
        if (auto* pDirectional = TsgObject::CastTo<TsgDirectionalLight>(pLight)) {
            const TsgVector3f& v = pDirectional->GetDirection();
            const GLfloat afPosition[4] = {-v.x, -v.y, -v.z, 0.0f};
            glLightfv(eLight, GL_POSITION, afPosition);
        } else if (auto* pPoint = TsgObject::CastTo<TsgPointLight>(pLight)) {
            const TsgVector3f& v = pPoint->GetLocation();
            // w = 1 makes this a place in space, so attenuation and cones can work from it.
            const GLfloat afPosition[4] = {v.x, v.y, v.z, 1.0f};
            glLightfv(eLight, GL_POSITION, afPosition);
        }
        // This is a test of its own and not a further branch of the one above, so a light that
        // passes both the point and the spot cast gets its location and its cone.
        if (auto* pSpot = TsgObject::CastTo<TsgSpotLight>(pLight)) {
            const TsgVector3f& v = pSpot->GetDirection();
            const GLfloat afDirection[3] = {v.x, v.y, v.z};
            glLightf(eLight, GL_SPOT_CUTOFF, spotCutoff(pSpot->GetAngle()));
            glLightfv(eLight, GL_SPOT_DIRECTION, afDirection);
            // The exponent is stored as a fraction of OpenGL's limit: 0.25 is sent as 32, and 2
            // would be 256 and is cut to 128.
            glLightf(eLight, GL_SPOT_EXPONENT, clamp128(pSpot->GetExponent() * 128.0f));
        } else {
            const GLfloat afDown[3] = {0.0f, 0.0f, -1.0f};
            // A cut-off of 180 means no cone. Without it a slot last used by a spot light would go
            // on cutting this light to the old cone.
            glLightf(eLight, GL_SPOT_CUTOFF, 180.0f);
            glLightfv(eLight, GL_SPOT_DIRECTION, afDown);
            glLightf(eLight, GL_SPOT_EXPONENT, 0.0f);
        }
    }
    // The control is left alone where m_bSeparateSpecular is not set. Where it is, GL_SINGLE_COLOR
    // is sent too, so the separate mode ends with the last light that wanted it.
    if (m_bSeparateSpecular) {
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, bSeparateSpecular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    }
    // An earlier state may have had more lights. With two lights now, slots 2 to MAX_LIGHTS - 1
    // are switched off here.
    for (std::int32_t j = iCount; j < TsgLightState::MAX_LIGHTS; ++j) {
        glDisable(GL_LIGHT0 + static_cast<GLenum>(j));
    }
}

void TsgOpenGLRenderer::applyMaterialState(TsgMaterialState* pState)
{
    if (pState == nullptr) {
        return;
    }
    GLfloat af[4];
    // Only front faces get the material. The lit colour takes its alpha from the diffuse entry, so
    // that is where the state's transparency comes from; the emissive alpha is fixed at 1.
    color4(pState->GetEmissive(), 1.0f, af);
    glMaterialfv(GL_FRONT, GL_EMISSION, af);
    color4(pState->GetAmbient(), pState->GetAlpha(), af);
    glMaterialfv(GL_FRONT, GL_AMBIENT, af);
    color4(pState->GetDiffuse(), pState->GetAlpha(), af);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, af);
    color4(pState->GetSpecular(), pState->GetAlpha(), af);
    glMaterialfv(GL_FRONT, GL_SPECULAR, af);
    // Shininess is stored as a fraction of 128: 0.5 is sent as 64.
    glMaterialf(GL_FRONT, GL_SHININESS, clamp128(pState->GetShininess() * 128.0f));
}

void TsgOpenGLRenderer::ApplyPolygonOffsetState(TsgPolygonOffsetState* pState)
{
    if (pState == nullptr) {
        return;
    }
    setEnabled(GL_POLYGON_OFFSET_FILL, pState->IsFillEnabled());
    setEnabled(GL_POLYGON_OFFSET_LINE, pState->IsLineEnabled());
    setEnabled(GL_POLYGON_OFFSET_POINT, pState->IsPointEnabled());
    // OpenGL has a switch for each of the three polygon modes but one scale and bias for them all,
    // so a single call serves whichever are on. With none on, the old values stay unused.
    if (pState->IsFillEnabled() || pState->IsLineEnabled() || pState->IsPointEnabled()) {
        glPolygonOffset(pState->GetScale(), pState->GetBias());
    }
}

void TsgOpenGLRenderer::ApplyShadeState(TsgShadeState* pState)
{
    if (pState != nullptr) {
        glShadeModel(pick(SHADE_MODELS, pState->GetMode()));
    }
}

void TsgOpenGLRenderer::ApplyVertexColorState(TsgVertexColorState* pState)
{
    if (pState == nullptr) {
        return;
    }
    if (pState->IsEnabled()) {
        // The face and mode must be set before the enable. Once tracking is on, the chosen
        // material colours take the current colour at once, so enabling first would overwrite
        // those of the previous setting.
        glColorMaterial(pick(COLOR_MATERIAL_FACES, pState->GetFace()), pick(COLOR_MATERIAL_MODES, pState->GetMode()));
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
}

void TsgOpenGLRenderer::ApplyWireframeState(TsgWireframeState* pState)
{
    if (pState != nullptr) {
        glPolygonMode(GL_FRONT_AND_BACK, pState->IsEnabled() ? GL_LINE : GL_FILL);
    }
}

void TsgOpenGLRenderer::ApplyZBufferState(TsgZBufferState* pState)
{
    if (pState == nullptr) {
        return;
    }
    if (m_bRedrawPass) {
        // LESS would reject every fragment of the redrawn geometry.
        glEnable(GL_DEPTH_TEST);
        // Redrawn geometry meets its own depth in the buffer, and LEQUAL lets the equal value
        // pass. Writing is off because that depth is already stored; the state's own settings are
        // ignored during this pass.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        return;
    }
    if (pState->IsEnabled()) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(pick(COMPARE_FUNCTIONS, pState->GetCompareFunction()));
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
    }
    // The mask also governs glClear, so a depth clear that follows a state without writing needs
    // the mask turned on again first.
    glDepthMask(pState->IsWrite() ? GL_TRUE : GL_FALSE);
}

// Only records the state and makes no OpenGL call. Unlike the other states, null has an effect
// here: it clears the recorded one.
void TsgOpenGLRenderer::ApplyCgFXState(TsgCgFXState* pState)
{
    // A state whose effect cannot be had leaves the fixed pipeline in charge.
    m_pCurrentCgFXState = pState != nullptr && pState->GetEffect() != nullptr ? pState : nullptr;
}

// Acts on the active texture unit, so the caller must select it first; iUnit only serves to ask
// about the reservation. A reserved unit keeps its 2D texturing.
void TsgOpenGLRenderer::SwitchTextureUnitOff(std::int32_t iUnit)
{
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    if (!IsTextureUnitReserved(iUnit)) {
        glDisable(GL_TEXTURE_2D);
    }
}

// Sets up the active unit, which the caller must have selected, from a texture that must not be
// null. False means that no image could be bound, and the caller then switches the unit off. A
// texture whose apply mode is not supported still returns true, with only its target disabled.
bool TsgOpenGLRenderer::ApplyTexture(std::int32_t, TsgTexture* pTexture)
{
    // 2D is the starting assumption, made before the image is bound, because the enabled target is
    // read back after binding.
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    TsgImage* pImage = pTexture->GetImage();
    if (pImage == nullptr || pImage->BindHostTexture(this, nullptr) != TsgImage::BOUND) {
        return false;
    }
    // The checks follow OpenGL's own precedence, cube map over 3D over 2D, so the parameters below
    // go to the target that is really sampled even when 2D is still enabled beside it.
    const GLenum eTarget = glIsEnabled(GL_TEXTURE_CUBE_MAP) ? GL_TEXTURE_CUBE_MAP
                           : glIsEnabled(GL_TEXTURE_3D)    ? GL_TEXTURE_3D
                                                           : GL_TEXTURE_2D;
    const std::int32_t iUv = pTexture->m_iUvMode;
    // Wrapping is stored in the bound texture object, hence the binding above must come first. A
    // mode outside the range leaves the object's wrapping as it is.
    if (iUv >= 0 && iUv <= TsgTexture::CLAMP_BORDER_S_CLAMP_BORDER_T) {
        GLint iS = GL_CLAMP, iT = GL_CLAMP;
        if (iUv == TsgTexture::CLAMP_BORDER_S_CLAMP_BORDER_T) {
            iS = iT = m_bBorderClamp ? GL_CLAMP_TO_BORDER : GL_CLAMP;
        } else {
            // Each axis is derived on its own: WRAP_S_CLAMP_T gives GL_REPEAT for s and GL_CLAMP
            // for t.
            iS = (iUv == TsgTexture::WRAP_S_CLAMP_T || iUv == TsgTexture::WRAP_S_WRAP_T) ? GL_REPEAT : GL_CLAMP;
            iT = (iUv == TsgTexture::CLAMP_S_WRAP_T || iUv == TsgTexture::WRAP_S_WRAP_T) ? GL_REPEAT : GL_CLAMP;
        }
        glTexParameteri(eTarget, GL_TEXTURE_WRAP_S, iS);
        glTexParameteri(eTarget, GL_TEXTURE_WRAP_T, iT);
    }
    const GLint iMag = pick(MAG_FILTERS, pTexture->m_iFilter);
    glTexParameteri(eTarget, GL_TEXTURE_MAG_FILTER, iMag);
    // Without mipmapping the filter also minifies; otherwise the mipmap
    // setting does (the pictures are uploaded with their mipmaps).
    const std::int32_t iMipmap = pTexture->m_iMipmap;
    glTexParameteri(eTarget, GL_TEXTURE_MIN_FILTER,
                    iMipmap == TsgTexture::MIPMAP_NONE ? iMag : pick(MIN_FILTERS, iMipmap));
    GLfloat af[4];
    color4(pTexture->m_kBorderColor, 0.0f, af);
    glTexParameterfv(eTarget, GL_TEXTURE_BORDER_COLOR, af);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, pick(PERSPECTIVE_HINTS, pTexture->m_iCorrection));

    const std::int32_t iApply = pTexture->m_iApplyMode;
    if (iApply >= TsgTexture::REPLACE && iApply <= TsgTexture::BLEND) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, ENV_MODES[iApply]);
    } else if (iApply == TsgTexture::ADD) {
        // Without support for the mode the target is disabled, so the unit passes on the colour of
        // the units before it.
        if (m_bTextureEnvAdd) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
        } else {
            glDisable(eTarget);
        }
    } else if (iApply == TsgTexture::COMBINE) {
        if (!m_bTextureEnvCombine) {
            glDisable(eTarget);
        } else {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            auto isDot3 = [](std::int32_t f) {
                return f == TsgTexture::COMBINE_DOT3_RGB || f == TsgTexture::COMBINE_DOT3_RGBA;
            };
            // OpenGL accepts the dot products as RGB functions only, so one in the alpha function
            // rules out the combination even where dot products are supported.
            if (isDot3(pTexture->m_iCombineFuncAlpha) || (isDot3(pTexture->m_iCombineFuncRGB) && !m_bTextureEnvDot3)) {
                glDisable(eTarget);
            } else {
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, pick(COMBINE_FUNCTIONS, pTexture->m_iCombineFuncRGB));
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, pick(COMBINE_FUNCTIONS, pTexture->m_iCombineFuncAlpha));
                const GLenum aeSrcRGB[3] = {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB};
                const GLenum aeSrcAlpha[3] = {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
                const GLenum aeOpRGB[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
                const GLenum aeOpAlpha[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
                // All three arguments are set whatever the function reads: replace uses one,
                // modulate two and interpolate three.
                for (int k = 0; k < 3; ++k) {
                    glTexEnvi(GL_TEXTURE_ENV, aeSrcRGB[k], pick(COMBINE_SOURCES, pTexture->m_aiCombineSrcRGB[k]));
                }
                for (int k = 0; k < 3; ++k) {
                    glTexEnvi(GL_TEXTURE_ENV, aeSrcAlpha[k], pick(COMBINE_SOURCES, pTexture->m_aiCombineSrcAlpha[k]));
                }
                for (int k = 0; k < 3; ++k) {
                    glTexEnvi(GL_TEXTURE_ENV, aeOpRGB[k], pick(COMBINE_OPERANDS, pTexture->m_aiCombineOpRGB[k]));
                }
                // Alpha takes only the alpha operands; a colour operand there
                // (the stored default) would be refused with an error.
                for (int k = 0; k < 3; ++k) {
                    const std::int32_t iOp = pTexture->m_aiCombineOpAlpha[k];
                    glTexEnvi(GL_TEXTURE_ENV, aeOpAlpha[k],
                              iOp == TsgTexture::OP_ONE_MINUS_SRC_COLOR || iOp == TsgTexture::OP_ONE_MINUS_SRC_ALPHA
                                  ? GL_ONE_MINUS_SRC_ALPHA
                                  : GL_SRC_ALPHA);
                }
                glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, pick(COMBINE_SCALES, pTexture->m_iCombineScaleRGB));
                glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, pick(COMBINE_SCALES, pTexture->m_iCombineScaleAlpha));
            }
        }
    }
    // GL_BLEND uses this colour as its blend target and the combine mode reads it as the
    // GL_CONSTANT source, so it is set for each mode.
    color4(pTexture->m_kBlendColor, 0.0f, af);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, af);

    // Sphere mapping generates s and t only, while this branch clears all four coordinates. Any
    // other value leaves the generation as it stands.
    if (pTexture->m_iEnvmap == TsgTexture::ENVMAP_NONE) {
        glDisable(GL_TEXTURE_GEN_Q);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    } else if (pTexture->m_iEnvmap == TsgTexture::ENVMAP_SPHERE) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    return true;
}

// Walks every unit of the context, not just those the state uses, so that textures of an earlier
// state don't stay on. Each unit is selected first, since both helpers work on the active one.
void TsgOpenGLRenderer::ApplyTextureState(TsgTextureState* pState)
{
    if (pState == nullptr) {
        return;
    }
    const bool bSelect = m_iTextureUnitCount > 1;
    const bool bAny = pState->GetTextureCount() > 0;
    for (std::int32_t i = 0; i < m_iTextureUnitCount; ++i) {
        if (bSelect) {
            tsg_gl::activeTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        }
        // The state is asked only for indices below MAX_TEXTURE_UNITS; further units of the
        // context count as empty and are switched off.
        TsgTexture* pTexture = bAny && i < MAX_TEXTURE_UNITS ? pState->GetTexture(i) : nullptr;
        if (pTexture == nullptr || !ApplyTexture(i, pTexture)) {
            SwitchTextureUnitOff(i);
            if (pTexture == nullptr && !IsTextureUnitReserved(i)) {
                // Generation left on by an earlier texture would still feed
                // the unit's coordinates.
                glDisable(GL_TEXTURE_GEN_S);
                glDisable(GL_TEXTURE_GEN_T);
            }
        }
    }
    if (bSelect) {
        // Later texture calls that select no unit of their own then act on unit 0.
        tsg_gl::activeTexture(GL_TEXTURE0);
    }
}
