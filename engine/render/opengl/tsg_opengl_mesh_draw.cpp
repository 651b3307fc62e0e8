// The mesh draw of the OpenGL renderers: world matrices, client arrays from
// the mesh's containers, then the mesh's effects once per pass. Also the
// other geometry kinds (which draw nothing) and the picture draw.
#include <GL/glew.h>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_host_context.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_gl_entry.h"
#include "engine/render/opengl/tsg_opengl_buffer_objects.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/render/tsg_shader.h"
#include "player/sdk/cgfx_effect.h"

class TsgBumpMap;
class TsgPolyline;
class TsgPolypoint;
class TsgTextureState;

namespace {

// A container is drawn from only when it holds an element for every vertex
// of the mesh: OpenGL would read a shorter array past its end.
bool isPresent(const TsgSmartDataContainer* pContainer, std::int32_t iVertexQuantity)
{
    if (pContainer == nullptr || pContainer->GetData() == nullptr || pContainer->GetElementSize() == 0) {
        return false;
    }
    const std::size_t uNeeded = iVertexQuantity > 0 ? static_cast<std::size_t>(iVertexQuantity) : 1;
    return pContainer->GetByteSize() / pContainer->GetElementSize() >= uNeeded;
}

template <class Pointer>
void pointArray(TsgSmartDataContainer* pContainer, Pointer point)
{
    pContainer->BindBuffer(TsgOpenGLBufferObjects());
    point(pContainer->GetDrawPointer());
    pContainer->UnbindBuffer(TsgOpenGLBufferObjects());
}

}  // namespace

void TsgOpenGLRenderer::SetMeshArrays(TsgTriMesh* pMesh)
{
    // The vertices the mesh's triangles may name, as the positions hold them.
    const std::int32_t iQuantity = pMesh->GetDrawnVertexCount();
    auto* pVertexShader = TsgObject::CastTo<TsgVertexShader>(m_pCurrentVertexShader);
    const bool bVertexProgram = m_pCurrentVertexShader != nullptr;

    TsgSmartDataContainer* pVertices = pMesh->GetVertexContainer();
    if (isPresent(pVertices, iQuantity)) {
        glEnableClientState(GL_VERTEX_ARRAY);
        pointArray(pVertices, [](const void* p) { glVertexPointer(3, GL_FLOAT, 0, p); });
    } else {
        // Never left pointing at the previous mesh's positions.
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    TsgSmartDataContainer* pNormals = pMesh->GetNormalContainer();
    if (isPresent(pNormals, iQuantity) && m_pCurrentBumpMap == nullptr) {
        glEnableClientState(GL_NORMAL_ARRAY);
        pointArray(pNormals, [](const void* p) { glNormalPointer(GL_FLOAT, 0, p); });
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }

    TsgSmartDataContainer* pColors = pMesh->GetColorContainer();
    TsgBumpMap* pVectors = m_pCurrentBumpMap != nullptr ? m_pCurrentBumpMap : m_pLightVectorColors;
    const float* pLightVectors = pVectors != nullptr ? computeLightVectors(pVectors, pMesh) : nullptr;
    if (pLightVectors != nullptr) {
        // The bump map's own array: the mesh's colours (maybe shared with
        // other meshes) stay as they are.
        glEnableClientState(GL_COLOR_ARRAY);
        if (m_bBufferObjects) {
            tsg_gl::bindBuffer(GL_ARRAY_BUFFER, 0);
        }
        glColorPointer(3, GL_FLOAT, 0, pLightVectors);
    } else if (isPresent(pColors, iQuantity)) {
        glEnableClientState(GL_COLOR_ARRAY);
        pointArray(pColors, [](const void* p) { glColorPointer(3, GL_FLOAT, 0, p); });
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }

    const bool bSelect = m_iTextureUnitCount > 1;
    const std::int32_t iUnits = m_iTextureUnitCount < MAX_TEXTURE_UNITS ? m_iTextureUnitCount : MAX_TEXTURE_UNITS;
    for (std::int32_t i = 0; i < (iUnits > 0 ? iUnits : 1); ++i) {
        if (bSelect) {
            tsg_gl::clientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        }
        TsgSmartDataContainer* pCoords =
            i == 0 && m_pCurrentBumpMap != nullptr ? pMesh->GetBumpTextureContainer() : pMesh->GetTextureContainer(i);
        const bool bHinted = !bVertexProgram || pVertexShader == nullptr || pVertexShader->GetTexCoordHint(i) != -1;
        const bool bBumpFree = i == 0 || m_pCurrentBumpMap == nullptr;
        if (isPresent(pCoords, iQuantity) && bBumpFree && bHinted) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            pointArray(pCoords, [](const void* p) { glTexCoordPointer(2, GL_FLOAT, 0, p); });
        } else {
            // Reserved or not: an array left on would still point at the
            // previous mesh's coordinates, which may be shorter. The passes
            // that reserve a unit generate or bring their own.
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    if (bSelect) {
        tsg_gl::clientActiveTexture(GL_TEXTURE0);
    }
}

void TsgOpenGLRenderer::DrawMeshEffects(TsgTriMesh* pMesh)
{
    // An effect may point the client arrays at its own data; every effect
    // and every pass starts again from the mesh's arrays.
    for (TsgEffectState* pEffect : TsgEffectChain::Visits(pMesh->GetFirstEffect())) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        pEffect->drawEffect(this);
        glPopClientAttrib();
    }
}

void TsgOpenGLRenderer::DrawTriMesh(TsgTriMesh* pMesh)
{
    TsgHostContext* pContext = host_context_top();
    if (pMesh == nullptr || pContext == nullptr) {
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    // Skinned vertices are already in world space.
    const TsgMatrix4f mWorld = pMesh->HasWorldSpaceVertices() ? TsgMatrix4f::Identity() : pMesh->GetOffsetWorldMatrix();
    pContext->m_mWorld = mWorld;
    mWorld.ToGLOrder(pContext->m_afWorldGL);
    invertMatrix4(mWorld, pContext->m_mWorldInverse);
    pContext->m_mWorldInverse.ToGLOrder(pContext->m_afWorldInverseGL);
    mWorld.ToGLOrder(m_afWorldMatrix);
    glMultMatrixf(m_afWorldMatrix);

    pMesh->LoadShaderConstants(this);
    SetMeshArrays(pMesh);
    if (m_pCurrentBumpMap != nullptr) {
        if (TsgTextureState* pBumpState = GetBumpMapTextureState(m_pCurrentBumpMap)) {
            ApplyTextureState(pBumpState);
        }
    }

    CgFXEffectI* pEffect = nullptr;
    std::uint32_t uPasses = 1;
    if (m_pCurrentCgFXState != nullptr) {
        m_pCurrentCgFXState->UpdateMatrices(pContext);
        m_pCurrentCgFXState->PushParameterValues();
        pEffect = m_pCurrentCgFXState->GetEffect();
        if (pEffect != nullptr) {
            uPasses = 0;
            // A failing begin draws the mesh once without the effect.
            if (pEffect->begin(&uPasses, 0) < 0) {
                pEffect = nullptr;
                uPasses = 1;
            } else if (uPasses > TsgCgFXState::MAX_PASSES) {
                uPasses = TsgCgFXState::MAX_PASSES;
            }
        }
    }
    for (std::uint32_t i = 0; i < uPasses; ++i) {
        if (pEffect != nullptr) {
            pEffect->pass(i);
        }
        DrawMeshEffects(pMesh);
    }
    if (pEffect != nullptr) {
        pEffect->end();
    }

    if (m_bBufferObjects) {
        tsg_gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void TsgOpenGLRenderer::EndDrawing()
{
    // The arrays point into this frame's meshes; none stays enabled, and
    // no effect state stays current.
    m_pCurrentCgFXState = nullptr;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    const bool bSelect = m_iTextureUnitCount > 1;
    for (std::int32_t i = 0; i < (m_iTextureUnitCount > 0 ? m_iTextureUnitCount : 1); ++i) {
        if (bSelect) {
            tsg_gl::clientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (bSelect) {
        tsg_gl::clientActiveTexture(GL_TEXTURE0);
    }
}

void TsgOpenGLRenderer::DrawScreenPolygon(TsgScreenPolygon* pPolygon)
{
    if (pPolygon != nullptr) {
        TsgSmartPointer<TsgTriMesh> spMesh = pPolygon->GetMesh();
    }
}

void TsgOpenGLRenderer::DrawPolypoint(TsgPolypoint*) {}

void TsgOpenGLRenderer::DrawPolyline(TsgPolyline*) {}

// Draws no quads, so it does not ask for them: they would be built.
void TsgOpenGLRenderer::DrawParticles(TsgParticles*) {}

void TsgOpenGLRenderer::DrawPixels(const std::uint8_t* pBgr)
{
    if (pBgr == nullptr || m_iWidth <= 0 || m_iHeight <= 0) {
        return;
    }
    BindShaders(nullptr, nullptr);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, m_iWidth, 0.0, m_iHeight, 0.0, 1.0);
    glRasterPos3f(0.0f, 0.0f, 0.0f);
    // Moves the raster position to the top edge without drawing.
    const GLubyte uZero = 0;
    glBitmap(0, 0, 0.0f, 0.0f, 0.0f, static_cast<GLfloat>(m_iHeight), &uZero);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Rows are packed: width x 3 bytes each.
    GLint iAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &iAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelZoom(1.0f, -1.0f);
    glDrawPixels(m_iWidth, m_iHeight, GL_BGR, GL_UNSIGNED_BYTE, pBgr);
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, iAlignment);
}
