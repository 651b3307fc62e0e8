/*
 * Prepares and clears the OpenGL context for the renderer. InitCapabilities turns the context's
 * version, extensions and limits into flags and counts. The program levels and local-parameter
 * limits it stores decide later which shaders bind and how many constants are uploaded, so it has
 * to run before them. The clears all go through one helper that wraps a small step function in
 * scissor and dither state; the forms without a rectangle pass the renderer's own width and
 * height.
 */
#include "engine/render/opengl/tsg_opengl_renderer.h"

#include <GL/glew.h>

#include <cstdio>

#include "engine/scene/tsg_spatial.h"

TsgOpenGLRenderer::~TsgOpenGLRenderer() = default;
TsgKiroOGLRenderer::~TsgKiroOGLRenderer() = default;

const TsgTypeRecord* TsgOpenGLRenderer::getTypeRecord() const { return &TsgTypeOf<TsgOpenGLRenderer>; }
const TsgTypeRecord* TsgKiroOGLRenderer::getTypeRecord() const { return &TsgTypeOf<TsgKiroOGLRenderer>; }

// Compares major, then minor, then release, and the first part that differs decides. The minor
// number comes before the major in the parameters. With "2.0.1" against minor 3, major 1, the
// majors 2 and 1 differ, so the answer is true and the minor 0 is never compared.
bool TsgOpenGLRenderer::IsVersionAtLeast(const char* sVersion, std::int32_t iMinor, std::int32_t iMajor,
                                         std::int32_t iRelease)
{
    if (sVersion == nullptr) {
        return false;
    }
    // Parts that sscanf does not reach keep their 0, so "1.4" reads as 1.4.0, and text that starts
    // with no number fails any test for major 1 or higher.
    int aiParts[3] = {0, 0, 0};
    std::sscanf(sVersion, "%d.%d.%d", &aiParts[0], &aiParts[1], &aiParts[2]);
    if (aiParts[0] != iMajor) {
        return aiParts[0] > iMajor;
    }
    if (aiParts[1] != iMinor) {
        return aiParts[1] > iMinor;
    }
    return aiParts[2] >= iRelease;
}

bool TsgOpenGLRenderer::HasGLVersion(std::int32_t iMinor, std::int32_t iMajor, std::int32_t iRelease) const
{
    // glGetString gives null when it fails, for instance with no current context; the test then
    // answers false.
    return IsVersionAtLeast(reinterpret_cast<const char*>(glGetString(GL_VERSION)), iMinor, iMajor, iRelease);
}

void TsgOpenGLRenderer::InitCapabilities()
{
    // Minor first: these ask for 1.2.0 and 1.3.0.
    const bool bGL12 = HasGLVersion(2, 1, 0);
    const bool bGL13 = HasGLVersion(3, 1, 0);
    m_bSeparateSpecular = bGL12 || HasGLExtension("GL_EXT_separate_specular_color");
    if (bGL13 || HasGLExtension("GL_ARB_multitexture")) {
        GLint iUnits = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &iUnits);
        // Capped at MAX_TEXTURE_UNITS even where the driver offers more.
        m_iTextureUnitCount = iUnits > MAX_TEXTURE_UNITS ? MAX_TEXTURE_UNITS : iUnits;
        m_bMultitexture = true;
        m_bBorderClamp = bGL13 || HasGLExtension("GL_ARB_texture_border_clamp");
    } else {
        m_iTextureUnitCount = 1;
        m_bMultitexture = false;
        m_bBorderClamp = HasGLExtension("GL_ARB_texture_border_clamp");
    }
    m_bTextureEnvAdd = bGL13 || HasGLExtension("GL_ARB_texture_env_add");
    m_bTextureEnvCombine = bGL13 || HasGLExtension("GL_ARB_texture_env_combine");
    if (m_bTextureEnvCombine) {
        m_bTextureEnvDot3 = bGL13 || HasGLExtension("GL_ARB_texture_env_dot3");
    }
    // Combine is tested again here because the dot3 flag is only assigned when combine is present.
    m_bDot3BumpMapping = m_bTextureEnvCombine && m_bTextureEnvDot3 && m_iTextureUnitCount > 1;
    GLint iStencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &iStencilBits);
    m_bStencil = iStencilBits > 0;
    m_bStencilAndBlendColor = m_bStencil && HasGLExtension("GL_EXT_blend_color");
    // SupportsPixelShader and SupportsVertexShader compare these levels with a shader's version; 0
    // means the context lacks that program kind.
    m_iFragmentProgramLevel = HasGLExtension("GL_ARB_fragment_program") ? 10 : 0;
    m_iVertexProgramLevel = HasGLExtension("GL_ARB_vertex_program") ? 9 : 0;
    m_bBufferObjects = HasGLExtension("GL_ARB_vertex_buffer_object");
    // Constants beyond a program's local parameters are not uploaded.
    m_iMaxVertexLocals = 0;
    m_iMaxFragmentLocals = 0;
    // GLEW leaves an entry point null when the driver does not provide it. Both limits then stay 0
    // and SetProgramLocals uploads nothing.
    if (glGetProgramivARB != nullptr) {
        GLint iMax = 0;
        if (m_iVertexProgramLevel > 0) {
            glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, &iMax);
            m_iMaxVertexLocals = iMax;
        }
        // Reset so that a failed fragment query cannot pass on the vertex limit.
        iMax = 0;
        if (m_iFragmentProgramLevel > 0) {
            glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, &iMax);
            m_iMaxFragmentLocals = iMax;
        }
    }
}

void TsgOpenGLRenderer::EnableVertexArray() { glEnableClientState(GL_VERTEX_ARRAY); }

void TsgOpenGLRenderer::SetBackgroundColor(const TsgColorRGB& kColor)
{
    TsgRenderer::SetBackgroundColor(kColor);
    // OpenGL keeps the clear colour as state, so this one call serves every later colour clear.
    glClearColor(kColor.r, kColor.g, kColor.b, 1.0f);
}

namespace {

// Every clear keeps to its rectangle and leaves dithering on and the
// scissor test off.
template <class Steps>
void clearIn(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight, Steps steps)
{
    glDisable(GL_DITHER);
    glEnable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but obeys the scissor box, which is what confines the clear.
    // The box is in window pixels counted from the lower left corner.
    glScissor(iX, iY, iWidth, iHeight);
    steps();
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DITHER);
}

void clearColor() { glClear(GL_COLOR_BUFFER_BIT); }

void clearDepth()
{
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask: with writes masked off the buffer would keep its old depths.
    // The depth test and depth writes both stay on afterwards.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void clearStencil()
{
    // The stencil mask limits glClear as well, so all bits are opened first, and they stay open.
    glStencilMask(~0u);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void clearAll()
{
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(~0u);
    // One call clears the three buffers together, after the same masks as in the single clears
    // have been opened.
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

void TsgOpenGLRenderer::ClearColorBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight)
{
    clearIn(iX, iY, iWidth, iHeight, clearColor);
}
void TsgOpenGLRenderer::ClearColorBits() { clearIn(0, 0, m_iWidth, m_iHeight, clearColor); }

void TsgOpenGLRenderer::ClearDepthBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight)
{
    clearIn(iX, iY, iWidth, iHeight, clearDepth);
}
void TsgOpenGLRenderer::ClearDepthBits() { clearIn(0, 0, m_iWidth, m_iHeight, clearDepth); }

void TsgOpenGLRenderer::ClearStencilBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth,
                                         std::int32_t iHeight)
{
    clearIn(iX, iY, iWidth, iHeight, clearStencil);
}
void TsgOpenGLRenderer::ClearStencilBits() { clearIn(0, 0, m_iWidth, m_iHeight, clearStencil); }

void TsgOpenGLRenderer::ClearAllBits(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight)
{
    clearIn(iX, iY, iWidth, iHeight, clearAll);
}
void TsgOpenGLRenderer::ClearAllBits() { clearIn(0, 0, m_iWidth, m_iHeight, clearAll); }

bool TsgOpenGLRenderer::DrawSpatial(TsgSpatial* pSpatial)
{
    return TsgSpatial::DrawIfVisible(this, pSpatial);
}


void TsgOpenGLRenderer::ApplyDefaultStates()
{
    TsgRenderer::ApplyDefaultStates();
    const GLfloat afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // OpenGL starts with a dim grey global ambient; black leaves ambient light to the lights
    // alone.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, afBlack);
    glDisable(GL_LINE_STIPPLE);
    // Normals are brought back to unit length after the modelview transform, so scaled objects are
    // still lit correctly.
    glEnable(GL_NORMALIZE);
}
