// ARB vertex and fragment programs of the OpenGL renderers: support,
// compile on first bind, bind and release, and the constants uploaded as
// program-local parameters.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/geometry/tsg_geometry.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_shader_constants.h"
#include "engine/render/tsg_texture.h"
#include "platform/debug_output.h"

namespace {

// Renderer word 1 of a shader: its program did not compile here.
constexpr int FAILED_WORD = 1;

// GLEW's entry points are pointers that stay null when unresolved, and calling one would crash.
// glGetProgramivARB is not among these because InitCapabilities tests it where it is used.
bool programEntriesPresent()
{
    return glGenProgramsARB != nullptr && glBindProgramARB != nullptr && glProgramStringARB != nullptr &&
           glDeleteProgramsARB != nullptr && glProgramLocalParameter4fvARB != nullptr;
}

// Type 2 is a fragment program and any other type counts as a vertex program. The shader must not
// be null.
GLenum targetOf(const TsgShader* pShader)
{
    return pShader->GetShaderType() == 2 ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB;
}

}  // namespace

bool TsgOpenGLRenderer::SupportsVertexShader(TsgObject* pShader)
{
    auto* p = TsgObject::CastTo<TsgVertexShader>(pShader);
    // The program level is 0 without the extension, so a shader whose version is above 0 is
    // refused there.
    return p != nullptr && m_iVertexProgramLevel >= p->GetVersion(0) && programEntriesPresent();
}

bool TsgOpenGLRenderer::SupportsPixelShader(TsgObject* pShader)
{
    auto* p = TsgObject::CastTo<TsgPixelShader>(pShader);
    return p != nullptr && m_iFragmentProgramLevel >= p->GetVersion(0) && programEntriesPresent();
}

// Makes pShader the program of its kind, or turns that kind off. pCurrent refers to the renderer's
// record of the bound shader for that kind, and it changes together with the GL state. A first
// bind compiles; later binds reuse the name kept in the shader's renderer word 0.
bool TsgOpenGLRenderer::BindProgram(TsgShader* pShader, bool bSupported, TsgObject*& pCurrent)
{
    const GLenum eTarget = pShader != nullptr ? targetOf(pShader) : GL_NONE;
    if (pShader != nullptr && bSupported) {
        // The program is still bound to its target, so only the enable is repeated.
        if (pShader == pCurrent) {
            glEnable(eTarget);
            return true;
        }
        // Word 0 holds the program name and is 0 until the first compile. The failure mark is
        // tested too, so a shader that failed is not compiled again on every bind.
        if (pShader->GetRendererData(0) == 0 && pShader->GetRendererData(FAILED_WORD) == 0) {
            CompileShaderProgram(pShader);
        }
        // Tested after the compile, since that may just have set the mark.
        if (pShader->GetRendererData(FAILED_WORD) == 0) {
            glEnable(eTarget);
            glBindProgramARB(eTarget, pShader->GetRendererData(0));
            pCurrent = pShader;
            return true;
        }
    }
    // No program, or one that cannot run: the geometry draws with the fixed
    // pipeline, never with the previous geometry's program.
    if (pCurrent != nullptr) {
        // pCurrent is only ever set to a TsgShader above, so the cast holds. The target comes from
        // the old shader because the new one may be null.
        glDisable(targetOf(static_cast<TsgShader*>(pCurrent)));
        pCurrent = nullptr;
    }
    return false;
}

bool TsgOpenGLRenderer::BindVertexShader(TsgVertexShader* pShader)
{
    return BindProgram(pShader, SupportsVertexShader(pShader), m_pCurrentVertexShader);
}

bool TsgOpenGLRenderer::BindPixelShader(TsgPixelShader* pShader)
{
    return BindProgram(pShader, SupportsPixelShader(pShader), m_pCurrentPixelShader);
}

// Clearing the records makes the first bind of the frame take BindProgram's full path; a stale
// pointer equal to a new shader's address would otherwise skip glBindProgramARB. The disables run
// only where a program was recorded, so a context without programs never sees these targets.
bool TsgOpenGLRenderer::BeginDrawing()
{
    // Programs may have been released or replaced since the last frame.
    if (m_pCurrentVertexShader != nullptr) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        m_pCurrentVertexShader = nullptr;
    }
    if (m_pCurrentPixelShader != nullptr) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        m_pCurrentPixelShader = nullptr;
    }
    // So is the effect state: a frame under the state override applies
    // none, and the last frame's may be gone.
    m_pCurrentCgFXState = nullptr;
    return true;
}

// Popping GL attributes can restore enable flags that no longer agree with the recorded shaders.
// The records win, and the flags are set again from them.
void TsgOpenGLRenderer::MatchProgramEnables()
{
    // A target the context lacks is never enabled, and naming it is an error.
    const struct {
        TsgObject* m_pCurrent;
        GLenum m_eTarget;
        bool m_bPresent;
    } aTargets[] = {{m_pCurrentVertexShader, GL_VERTEX_PROGRAM_ARB, m_iVertexProgramLevel > 0},
                    {m_pCurrentPixelShader, GL_FRAGMENT_PROGRAM_ARB, m_iFragmentProgramLevel > 0}};
    for (const auto& t : aTargets) {
        // A recorded shader has passed the support test in BindProgram, so its target is enabled
        // without looking at m_bPresent.
        if (t.m_pCurrent != nullptr) {
            glEnable(t.m_eTarget);
        } else if (t.m_bPresent) {
            glDisable(t.m_eTarget);
        }
    }
}

// Creates a program object, loads the shader's text into it and leaves it bound to its target. The
// outcome is left in the shader's renderer words, which BindProgram reads next.
void TsgOpenGLRenderer::CompileShaderProgram(TsgShader* pShader)
{
    if (pShader == nullptr || !programEntriesPresent()) {
        return;
    }
    const GLenum eTarget = targetOf(pShader);
    GLuint uName = 0;
    glGenProgramsARB(1, &uName);
    glBindProgramARB(eTarget, uName);
    // Stored before the text is loaded, so ReleaseShader can delete the name even when the compile
    // fails.
    pShader->SetRendererData(0, uName);
    const char* sText = pShader->GetProgram(0);
    // glGetError returns one recorded error per call, so it is repeated until none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Any position other than -1 counts as failure. Starting at 0 makes a shader without text
    // fail, since the block that sets -1 is skipped.
    GLint iPosition = 0;
    const char* sError = "no program text";
    if (sText != nullptr) {
        glProgramStringARB(eTarget, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(sText)), sText);
        iPosition = -1;
        // OpenGL reports -1 after a successful load and otherwise the offset of the error in the
        // text: an error at byte 37 gives 37, and the shader is marked as failed.
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &iPosition);
        const GLubyte* sGLError = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        sError = sGLError != nullptr ? reinterpret_cast<const char*>(sGLError) : "";
        // A rejected program also raises a GL error; it is dropped here so that a later check does
        // not blame another call.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    if (iPosition != -1) {
        // Reported once: the failure mark keeps the shader from compiling
        // again until it is released.
        pShader->SetRendererData(FAILED_WORD, 1);
        char sMessage[1024];
        // snprintf cuts a long driver message to the buffer and still terminates it.
        std::snprintf(sMessage, sizeof(sMessage), "Shader program '%s' does not compile at %d: %s\n",
                      pShader->GetName() != nullptr ? pShader->GetName() : "", static_cast<int>(iPosition), sError);
        OutputDebugStringA(sMessage);
    }
}

void TsgOpenGLRenderer::ReleaseShader(TsgObject* pObject)
{
    if (pObject == nullptr) {
        return;
    }
    // A bound program going away leaves its kind disabled, not bound to a
    // deleted name.
    if (pObject == m_pCurrentVertexShader) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        m_pCurrentVertexShader = nullptr;
    }
    if (pObject == m_pCurrentPixelShader) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        m_pCurrentPixelShader = nullptr;
    }
    // The two kinds' records do not name TsgShader as their base; a shader
    // being destroyed answers its base record.
    TsgShader* pShader = TsgObject::CastTo<TsgVertexShader>(pObject);
    if (pShader == nullptr) {
        pShader = TsgObject::CastTo<TsgPixelShader>(pObject);
    }
    if (pShader == nullptr) {
        pShader = TsgObject::CastTo<TsgShader>(pObject);
    }
    if (pShader == nullptr) {
        return;
    }
    GLuint uName = pShader->GetRendererData(0);
    // Releasing does not go through the support test, so the entry point is checked here. Name 0
    // means there was no compile and nothing to delete.
    if (uName != 0 && glDeleteProgramsARB != nullptr) {
        glDeleteProgramsARB(1, &uName);
    }
    // With both words back at 0, the next bind compiles the shader afresh, even one that had
    // failed.
    pShader->SetRendererData(0, 0);
    pShader->SetRendererData(FAILED_WORD, 0);
}

void TsgOpenGLRenderer::ReleaseTexture(TsgObject* pObject)
{
    auto* pTexture = TsgObject::CastTo<TsgTexture>(pObject);
    if (pTexture != nullptr && pTexture->m_uGLName != 0) {
        GLuint uName = pTexture->m_uGLName;
        glDeleteTextures(1, &uName);
        // Zeroing the name keeps a second release from deleting it again, when OpenGL may have
        // given the same name to another texture.
        pTexture->m_uGLName = 0;
    }
}

// Local parameters belong to the program bound to the target at the time of the call, so the
// shader has to be bound before its constants are loaded. Each register takes 4 floats, so afData
// must hold 4 * iCount of them.
void TsgOpenGLRenderer::SetProgramLocals(unsigned int eTarget, std::int32_t iFirst, const float* afData,
                                         std::int32_t iCount)
{
    if (afData == nullptr || iFirst < 0 || iCount <= 0 || glProgramLocalParameter4fvARB == nullptr) {
        return;
    }
    // Registers past the program's local parameters would raise errors.
    const GLint iMax = eTarget == GL_VERTEX_PROGRAM_ARB ? m_iMaxVertexLocals : m_iMaxFragmentLocals;
    // With a limit of 96, first register 94 and count 4, registers 94 and 95 receive floats 0 to 7
    // and the other two are left out.
    for (std::int32_t i = 0; i < iCount && iFirst + i < iMax; ++i) {
        glProgramLocalParameter4fvARB(eTarget, static_cast<GLuint>(iFirst + i), afData + 4 * i);
    }
}

void TsgOpenGLRenderer::SetVertexProgramLocals(std::int32_t iFirst, const float* afData, std::int32_t iCount)
{
    SetProgramLocals(GL_VERTEX_PROGRAM_ARB, iFirst, afData, iCount);
}

void TsgOpenGLRenderer::SetPixelProgramLocals(std::int32_t iFirst, const float* afData, std::int32_t iCount)
{
    SetProgramLocals(GL_FRAGMENT_PROGRAM_ARB, iFirst, afData, iCount);
}

// Walks the constants in list order, so where two share a register the later one wins. User
// constants go up as they stand; the others are evaluated first for this geometry and the current
// GL matrices.
void TsgOpenGLRenderer::LoadConstants(TsgShaderConstants* pConstants, TsgGeometry* pGeometry, bool bVertex)
{
    if (pConstants == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < pConstants->GetCount(); ++i) {
        TsgShaderConst* pConst = pConstants->GetConstant(i).Get();
        if (pConst == nullptr || pConst->GetType() == TsgShaderConst::NOT_UPLOADED || pConst->GetData() == nullptr) {
            continue;
        }
        if (pConst->GetType() != TsgShaderConst::USER) {
            // Evaluated in a full matrix's room; only the constant's own
            // registers take the result.
            float afValue[16] = {};
            // A constant of 4 floats takes only the first 4 of a matrix's 16, and one with more
            // than 16 has just its first 16 refreshed.
            const std::size_t uFloats = std::min<std::size_t>(16, pConst->GetFloatCount());
            // The present values go in first, so whatever the evaluation does not write comes back
            // unchanged.
            std::copy_n(pConst->GetData(), uFloats, afValue);
            GetShaderConstantValue(afValue, pGeometry != nullptr ? &pGeometry->GetRenderStateSet() : nullptr,
                                   pConst->GetType(), pConst->GetTypeOption());
            // The result is stored in the constant itself, so a constant shared between geometries
            // holds the value of the last one loaded.
            std::copy_n(afValue, uFloats, pConst->GetData());
        }
        if (bVertex) {
            SetVertexProgramLocals(pConst->GetRegister(), pConst->GetData(), pConst->GetSize());
        } else {
            SetPixelProgramLocals(pConst->GetRegister(), pConst->GetData(), pConst->GetSize());
        }
    }
}

void TsgOpenGLRenderer::LoadVertexShaderConstants(TsgShaderConstants* pConstants, TsgGeometry* pGeometry)
{
    LoadConstants(pConstants, pGeometry, true);
}

void TsgOpenGLRenderer::LoadPixelShaderConstants(TsgShaderConstants* pConstants, TsgGeometry* pGeometry)
{
    LoadConstants(pConstants, pGeometry, false);
}

// The input is in OpenGL's column order, while m.m holds the same matrix in row order. A
// translation of (5, 6, 7) sits at afGL[12] to afGL[14], and option 0 puts it at afOut[3],
// afOut[7] and afOut[11]. Each register of 4 floats then holds one row, ready for a dot product
// with the vertex.
void TsgOpenGLRenderer::applyMatrixOption(const float afGL[16], std::int32_t iOption, float afOut[16])
{
    TsgMatrix4f m;
    m.FromGLOrder(afGL);
    switch (iOption) {
    case 0:
        std::copy_n(m.m, 16, afOut);
        break;
    case 2:
        // The inverse is copied out in row order here; option 3 writes it in column order instead.
        std::copy_n(m.Inverse().m, 16, afOut);
        break;
    case 3:
        m.Inverse().ToGLOrder(afOut);
        break;
    default:
        std::copy_n(afGL, 16, afOut);
        break;
    }
}

// Matrix types are gathered in OpenGL order in afGL and share the option step at the end.
// Projection and modelview are read from the context, so they must already be set for the geometry
// when its constants are loaded.
void TsgOpenGLRenderer::GetShaderConstantValue(float afOut[16], const TsgRenderStateSet* pStates,
                                               std::int32_t iType, std::int32_t iOption)
{
    float afGL[16];
    switch (iType) {
    case 4: {
        float afProjection[16];
        float afModelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
        glGetFloatv(GL_MODELVIEW_MATRIX, afModelview);
        TsgMatrix4f mProjection;
        TsgMatrix4f mModelview;
        // Both go through TsgMatrix4f to be multiplied, with projection on the left so that a
        // vertex meets the modelview first.
        mProjection.FromGLOrder(afProjection);
        mModelview.FromGLOrder(afModelview);
        (mProjection * mModelview).ToGLOrder(afGL);
        break;
    }
    case 5:
        glGetFloatv(GL_MODELVIEW_MATRIX, afGL);
        break;
    case 6:
        // The world matrix comes from the renderer's own copy, because OpenGL keeps only the
        // combined modelview.
        std::copy_n(m_afWorldMatrix, 16, afGL);
        break;
    case 7:
        glGetFloatv(GL_PROJECTION_MATRIX, afGL);
        break;
    default:
        // The base writes afOut directly. Returning here skips applyMatrixOption, which would read
        // an afGL that was never filled.
        TsgRenderer::GetShaderConstantValue(afOut, pStates, iType, iOption);
        return;
    }
    applyMatrixOption(afGL, iOption, afOut);
}
