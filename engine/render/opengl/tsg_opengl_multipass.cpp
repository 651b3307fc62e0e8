// The passes of the multi-pass nodes on OpenGL: planar reflection and
// shadow through the stencil buffer, dot3 bump mapping, the gloss map and
// the projected texture on a reserved unit. Each pass saves the GL state it
// touches and puts it back, so the next mesh draws as before.
#include <GL/glew.h>

#include <cstdint>

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_mesh_plane.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/multipass/tsg_projected_texture.h"
#include "engine/render/opengl/tsg_gl_entry.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"

namespace {

constexpr GLbitfield PASS_ATTRIBUTES = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
                                       GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_POLYGON_BIT |
                                       GL_LIGHTING_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT;

// Saves the attributes a pass changes and the renderer flags it sets.
class PassScope {
public:
    explicit PassScope(TsgOpenGLRenderer& renderer)
        : m_renderer(renderer),
          m_iPassMode(renderer.GetPassMode()),
          m_bSkipBlending(renderer.GetSkipBlending()),
          m_bSkipTexture(renderer.GetSkipTexture()),
          m_bRedraw(renderer.GetRedrawPass()),
          m_bOverride(renderer.GetStateOverride()),
          m_bReverseCull(renderer.GetReverseCull()),
          m_bReflection(renderer.GetReflectionPass())
    {
        renderer.SetPassDepth(renderer.GetPassDepth() + 1);
        glPushAttrib(PASS_ATTRIBUTES);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_iActiveTexture);
    }
    ~PassScope()
    {
        m_renderer.SetPassMode(m_iPassMode);
        m_renderer.SetSkipBlending(m_bSkipBlending);
        m_renderer.SetSkipTexture(m_bSkipTexture);
        m_renderer.SetRedrawPass(m_bRedraw);
        m_renderer.SetStateOverride(m_bOverride);
        m_renderer.SetReverseCull(m_bReverseCull);
        m_renderer.SetReflectionPass(m_bReflection);
        glPopAttrib();
        // The pop brings back the program enables of before the pass, but
        // not the bindings the pass made.
        m_renderer.MatchProgramEnables();
        tsg_gl::activeTexture(static_cast<GLenum>(m_iActiveTexture));
        m_renderer.SetPassDepth(m_renderer.GetPassDepth() - 1);
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
    bool SavedSkipTexture() const { return m_bSkipTexture; }
    // What the frame set: a layer mirrored on one axis already reverses.
    bool SavedReverseCull() const { return m_bReverseCull; }

private:
    TsgOpenGLRenderer& m_renderer;
    std::int32_t m_iPassMode;
    bool m_bSkipBlending;
    bool m_bSkipTexture;
    bool m_bRedraw;
    bool m_bOverride;
    bool m_bReverseCull;
    bool m_bReflection;
    GLint m_iActiveTexture = GL_TEXTURE0;
};

// The matrix that mirrors about n . x + d = 0, in OpenGL column order.
void reflectionMatrix(const TsgVector3f& n, float d, GLfloat af[16])
{
    const float an[3] = {n.x, n.y, n.z};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            af[c * 4 + r] = (r == c ? 1.0f : 0.0f) - 2.0f * an[r] * an[c];
        }
        af[c * 4 + 3] = 0.0f;
        af[12 + c] = -2.0f * d * an[c];
    }
    af[15] = 1.0f;
}

// Flattens onto plane P from the homogeneous light L (w 1 a point, 0 a
// direction of travel reversed): (P . L) I - L P^T. False when the light
// lies in the plane.
bool shadowMatrix(const float afPlane[4], const float afLight[4], GLfloat af[16])
{
    const float fDot = afPlane[0] * afLight[0] + afPlane[1] * afLight[1] + afPlane[2] * afLight[2] +
                       afPlane[3] * afLight[3];
    if (fDot > -1e-6f && fDot < 1e-6f) {
        return false;
    }
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            af[c * 4 + r] = (r == c ? fDot : 0.0f) - afLight[r] * afPlane[c];
        }
    }
    return true;
}

// The light as a homogeneous point; false for one with neither a position
// nor a direction.
bool homogeneousLight(const TsgLight* pLight, float afOut[4])
{
    switch (pLight->GetKind()) {
    case TsgLight::DIRECTIONAL: {
        const TsgVector3f& v = static_cast<const TsgDirectionalLight*>(pLight)->GetDirection();
        afOut[0] = -v.x;
        afOut[1] = -v.y;
        afOut[2] = -v.z;
        afOut[3] = 0.0f;
        return v.Length() > 0.0f;
    }
    case TsgLight::POINT:
    case TsgLight::SPOT: {
        const TsgVector3f& v = static_cast<const TsgPointLight*>(pLight)->GetLocation();
        afOut[0] = v.x;
        afOut[1] = v.y;
        afOut[2] = v.z;
        afOut[3] = 1.0f;
        return true;
    }
    default:
        return false;
    }
}

GLint stencilBits()
{
    GLint iBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &iBits);
    return iBits;
}

// Zeroes the marks of value v left on the mesh's pixels, whatever their
// depth, so no later pass with the same reference takes them for its own.
void clearStencilMarks(TsgOpenGLRenderer& renderer, TsgTriMesh* pMesh, GLint iValue)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, iValue, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    glStencilMask(~0u);
    renderer.DrawTriMesh(pMesh);
}

// Depth compare for geometry already in the depth buffer.
void redrawDepth()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
}

}  // namespace

bool TsgOpenGLRenderer::CanOpenPass() const
{
    if (m_iPassDepth >= MAX_PASS_NESTING) {
        return false;
    }
    GLint iDepth = 0;
    GLint iMax = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &iDepth);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &iMax);
    return iDepth < iMax;
}

std::int32_t TsgOpenGLRenderer::StencilReference(std::int32_t iValue, std::int32_t iStencilBits)
{
    const std::int32_t iBits = iStencilBits < 1 ? 1 : (iStencilBits > 30 ? 30 : iStencilBits);
    const std::int64_t iRange = (std::int64_t{1} << iBits) - 1;
    std::int64_t iWrapped = (static_cast<std::int64_t>(iValue) - 1) % iRange;
    if (iWrapped < 0) {
        iWrapped += iRange;
    }
    return static_cast<std::int32_t>(iWrapped + 1);
}

void TsgOpenGLRenderer::DrawPlanarReflection(TsgPlanarReflection* pNode)
{
    if (pNode == nullptr) {
        return;
    }
    TsgSpatial* pSubtree = pNode->GetSubtree();
    TsgTriMesh* pMirror = pNode->GetMirror();
    if (pMirror == nullptr) {
        TsgSpatial::DrawIfVisible(this, pSubtree);
        return;
    }
    TsgVector3f vNormal;
    float fDistance = 0.0f;
    const bool bPlane = pMirror->GetTriangleQuantity() > 0 &&
                        TsgWorldPlane(pMirror, pNode->GetNormal(), pNode->GetPointOnPlane(), vNormal, fDistance);
    if (!m_bStencilAndBlendColor || glBlendColor == nullptr || !bPlane || !CanOpenPass() || m_bShadowProjection) {
        TsgSpatial::DrawIfVisible(this, pMirror);
        TsgSpatial::DrawIfVisible(this, pSubtree);
        return;
    }
    if (m_bReflectionPass) {
        // A mirror seen inside another reflection.
        TsgSpatial::DrawIfVisible(this, pSubtree);
        pMirror->PrepareDraw(this);
        DrawTriMesh(pMirror);
        return;
    }
    const GLint iValue = StencilReference(pNode->GetStencilValue(), stencilBits());
    {
        PassScope scope(*this);
        GLfloat afDepthRange[2] = {0.0f, 1.0f};
        glGetFloatv(GL_DEPTH_RANGE, afDepthRange);

        // Mark the mirror's visible pixels with its own states, whatever
        // the previous mesh left.
        pMirror->PrepareDraw(this);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, iValue, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilMask(~0u);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        DrawTriMesh(pMirror);
        pMirror->PrepareDraw(this);

        // Push the mirror's depth to the far plane so the reflection can
        // draw behind it.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDepthRange(1.0, 1.0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glStencilFunc(GL_EQUAL, iValue, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        DrawTriMesh(pMirror);
        glDepthFunc(GL_LESS);
        glDepthRange(afDepthRange[0], afDepthRange[1]);

        // The reflected subtree, clipped to the mirror's front side. The
        // mirror turns the winding: the front face flips here for a pass
        // without states, and the cull state culls the other face.
        GLfloat afReflect[16];
        reflectionMatrix(vNormal, fDistance, afReflect);
        GLint iFrontFace = GL_CCW;
        glGetIntegerv(GL_FRONT_FACE, &iFrontFace);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(afReflect);
        const GLdouble adPlane[4] = {vNormal.x, vNormal.y, vNormal.z, fDistance};
        glClipPlane(GL_CLIP_PLANE0, adPlane);
        glEnable(GL_CLIP_PLANE0);
        glFrontFace(iFrontFace == GL_CCW ? GL_CW : GL_CCW);
        m_bReverseCull = !scope.SavedReverseCull();
        m_bReflectionPass = true;
        glStencilFunc(GL_EQUAL, iValue, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        TsgSpatial::DrawIfVisible(this, pSubtree);
        m_bReflectionPass = false;
        m_bReverseCull = scope.SavedReverseCull();
        glDisable(GL_CLIP_PLANE0);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glFrontFace(static_cast<GLenum>(iFrontFace));

        // The mirror over the reflection, each pixel blended once: its mark
        // goes as it is blended (0 is never a reference).
        pMirror->PrepareDraw(this);
        glEnable(GL_BLEND);
        if (glBlendEquation != nullptr) {
            glBlendEquation(GL_FUNC_ADD);
        }
        glBlendColor(0.0f, 0.0f, 0.0f, pNode->GetReflectance());
        glBlendFunc(GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_ALPHA);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, iValue, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
        glStencilMask(~0u);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        DrawTriMesh(pMirror);
        // Marked pixels the blend did not reach (its own depth or cull).
        clearStencilMarks(*this, pMirror, iValue);
    }
    // The plain draw counts as a level of the nesting too: with the
    // reflected pass it draws the subtree twice.
    ++m_iPassDepth;
    TsgSpatial::DrawIfVisible(this, pSubtree);
    --m_iPassDepth;
}

void TsgOpenGLRenderer::drawStencilPass(TsgPlanarShadow* pNode)
{
    if (pNode == nullptr) {
        return;
    }
    TsgSpatial* pCaster = pNode->GetCaster();
    TsgTriMesh* pReceiver = pNode->GetReceiver();
    if (pReceiver == nullptr) {
        TsgSpatial::DrawIfVisible(this, pCaster);
        return;
    }
    // Inside a reflected pass the stencil holds the mirror's marks: the
    // shadow's own would draw the receiver outside the mirror and wipe the
    // marks it covers, so there both are drawn plainly.
    if (!m_bStencil || !CanOpenPass() || m_bShadowProjection || m_bReflectionPass) {
        TsgSpatial::DrawIfVisible(this, pReceiver);
        TsgSpatial::DrawIfVisible(this, pCaster);
        return;
    }
    const GLint iValue = StencilReference(pNode->GetStencilValue(), stencilBits());
    PassScope scope(*this);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    TsgSpatial::DrawIfVisible(this, pCaster);

    // The receiver drawn as usual; its visible pixels get the mark.
    pReceiver->PrepareDraw(this);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, iValue, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilMask(~0u);
    DrawTriMesh(pReceiver);

    // The caster flattened onto the plane from the light darkens the marked
    // pixels, each once (the mark is cleared where it lands).
    TsgVector3f vNormal;
    float fDistance = 0.0f;
    float afLight[4];
    GLfloat afShadow[16];
    const TsgLight* pLight = pNode->GetLight();
    if (pCaster != nullptr && pLight != nullptr && glBlendColor != nullptr && pReceiver->GetTriangleQuantity() > 0 &&
        TsgWorldPlane(pReceiver, pNode->GetNormal(), pNode->GetPointOnPlane(), vNormal, fDistance) &&
        homogeneousLight(pLight, afLight)) {
        const float afPlane[4] = {vNormal.x, vNormal.y, vNormal.z, fDistance};
        if (shadowMatrix(afPlane, afLight, afShadow)) {
            m_bStateOverride = true;
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glDisable(GL_ALPHA_TEST);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glEnable(GL_BLEND);
            if (glBlendEquation != nullptr) {
                glBlendEquation(GL_FUNC_ADD);
            }
            const float f = TsgPlanarShadow::SHADOW_FACTOR;
            glBlendColor(f, f, f, 1.0f);
            glBlendFunc(GL_ZERO, GL_CONSTANT_COLOR);
            glStencilFunc(GL_EQUAL, iValue, ~0u);
            glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glMultMatrixf(afShadow);
            m_bShadowProjection = true;
            TsgSpatial::DrawIfVisible(this, pCaster);
            m_bShadowProjection = false;
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
    }
    // No mark outlives the pass: a later reflection with the same value
    // must not land on this receiver.
    clearStencilMarks(*this, pReceiver, iValue);
}

void TsgOpenGLRenderer::DrawBumpMap(TsgBumpMap* pNode)
{
    if (pNode == nullptr) {
        return;
    }
    TsgSpatial* pChild = pNode->GetChild();
    TsgBlendingState* pBlending = pNode->GetBlendingState();
    if (!m_bDot3BumpMapping || m_pCurrentBumpMap != nullptr || pNode->GetLight() == nullptr ||
        pNode->GetNormalMap() == nullptr || pNode->GetPassTextureState() == nullptr || pBlending == nullptr ||
        !CanOpenPass() || m_bShadowProjection) {
        TsgSpatial::DrawIfVisible(this, pChild);
        return;
    }
    PassScope scope(*this);
    // Light vectors with the normal map, lighting off.
    glDisable(GL_LIGHTING);
    m_pCurrentBumpMap = pNode;
    m_iPassMode = PASS_BUMP;
    m_bSkipTexture = true;
    TsgSpatial::DrawIfVisible(this, pChild);

    // The child's own textures multiplied onto the first pass; its meshes
    // still take the light vectors as their colours.
    m_bSkipTexture = scope.SavedSkipTexture();
    m_pCurrentBumpMap = nullptr;
    TsgBumpMap* pOuterColors = m_pLightVectorColors;
    m_pLightVectorColors = pNode;
    m_bSkipBlending = true;
    pBlending->SetEnabled(true);
    applyBlendingState(pBlending);
    m_bRedrawPass = true;
    redrawDepth();
    TsgSpatial::DrawIfVisible(this, pChild);

    m_pLightVectorColors = pOuterColors;
    pBlending->SetEnabled(false);
    applyBlendingState(pBlending);
}

void TsgOpenGLRenderer::DrawGlossMap(TsgGlossMap* pNode)
{
    if (pNode == nullptr) {
        return;
    }
    TsgSpatial* pChild = pNode->GetChild();
    TsgBlendingState* pBlending = pNode->GetBlendingState();
    TsgTextureState* pTextures = pNode->GetTextureState();
    if (pBlending == nullptr || pTextures == nullptr || !CanOpenPass() || m_bShadowProjection) {
        TsgSpatial::DrawIfVisible(this, pChild);
        return;
    }
    PassScope scope(*this);
    // Specular light only.
    m_iPassMode = PASS_GLOSS_FIRST;
    TsgSpatial::DrawIfVisible(this, pChild);

    // Ambient and diffuse light with the gloss texture; the first pass
    // counts by this pass's alpha.
    pBlending->SetEnabled(true);
    applyBlendingState(pBlending);
    const std::int32_t iUnit = pNode->GetTextureUnit();
    const bool bReserved = ReserveTextureUnit(iUnit) == iUnit;
    ApplyTextureState(pTextures);
    m_iPassMode = PASS_GLOSS_SECOND;
    m_bSkipBlending = true;
    m_bRedrawPass = true;
    redrawDepth();
    TsgSpatial::DrawIfVisible(this, pChild);

    // Only the unit this pass reserved is given back.
    if (bReserved) {
        FreeTextureUnit(iUnit);
    }
    pBlending->SetEnabled(false);
    applyBlendingState(pBlending);
}

void TsgOpenGLRenderer::beginTextureProjection(TsgProjectedTexture* pProjected)
{
    if (pProjected == nullptr || !pProjected->m_spProjector || !pProjected->m_spTextureState) {
        return;
    }
    if (!CanOpenPass()) {
        TsgSpatial::DrawIfVisible(this, pProjected->m_spSubtree.Get());
        return;
    }
    std::int32_t iUnit = 0;
    const bool bUnits = m_iTextureUnitCount > 1;
    if (bUnits) {
        iUnit = ReserveTextureUnit(-1);
        if (iUnit < 0) {
            return;
        }
    }
    {
        PassScope scope(*this);
        tsg_gl::activeTexture(GL_TEXTURE0 + static_cast<GLenum>(iUnit));
        glMatrixMode(GL_MODELVIEW);
        const GLfloat aafPlanes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const GLenum aeCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum aeGen[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (int i = 0; i < 4; ++i) {
            glTexGenfv(aeCoords[i], GL_EYE_PLANE, aafPlanes[i]);
            glTexGeni(aeCoords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glEnable(aeGen[i]);
        }
        float fNear, fFar, fLeft, fRight, fTop, fBottom;
        pProjected->m_spProjector->GetFrustum(fNear, fFar, fLeft, fRight, fTop, fBottom);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0.0f);
        glScalef(0.5f, 0.5f, 1.0f);
        glFrustum(fLeft, fRight, fBottom, fTop, fNear, fFar);
        glMatrixMode(GL_MODELVIEW);

        TsgTextureState* pState = pProjected->m_spTextureState.Get();
        pState->SetTexture(iUnit, pProjected->m_spTexture.Get());
        ApplyTextureState(pState);
        pState->DetachTextureAt(iUnit);
        TsgSpatial::DrawIfVisible(this, pProjected->m_spSubtree.Get());

        tsg_gl::activeTexture(GL_TEXTURE0 + static_cast<GLenum>(iUnit));
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        for (GLenum eGen : aeGen) {
            glDisable(eGen);
        }
    }
    if (bUnits) {
        tsg_gl::activeTexture(GL_TEXTURE0);
        FreeTextureUnit(iUnit);
    }
}

const float* TsgOpenGLRenderer::computeLightVectors(TsgBumpMap* pBumpMap, TsgTriMesh* pMesh)
{
    static_assert(sizeof(TsgColorRGB) == 3 * sizeof(float), "light vectors draw as 3 floats a vertex");
    const TsgColorRGB* pColors = pBumpMap != nullptr ? pBumpMap->ComputeLightVectors(pMesh) : nullptr;
    return pColors != nullptr ? &pColors->r : nullptr;
}

TsgTextureState* TsgOpenGLRenderer::GetBumpMapTextureState(TsgBumpMap* pBumpMap)
{
    return pBumpMap != nullptr ? pBumpMap->GetPassTextureState() : nullptr;
}
