// What the procedural effects draw, on OpenGL: immediate geometry in a
// look, interleaved quads, the texture-transformed mesh, and the matrix
// stacks kept around a picture that draws. Each gives back what it changes.
#include <GL/glew.h>

#include <cstdint>

#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"

// GLEffectSink::Begin casts its mode straight to glBegin, so a differing value would draw another
// primitive.
static_assert(TsgEffectSink::POINTS == GL_POINTS && TsgEffectSink::LINES == GL_LINES &&
                  TsgEffectSink::LINE_STRIP == GL_LINE_STRIP && TsgEffectSink::TRIANGLES == GL_TRIANGLES &&
                  TsgEffectSink::QUADS == GL_QUADS,
              "the sink's primitive kinds are OpenGL's");

namespace {

// Straight to the current context.
class GLEffectSink final : public TsgEffectSink {
public:
    void Begin(std::uint32_t uMode) override { glBegin(static_cast<GLenum>(uMode)); }
    void End() override { glEnd(); }
    void Color(float r, float g, float b, float a) override { glColor4f(r, g, b, a); }
    void Normal(const TsgVector3f& n) override { glNormal3f(n.x, n.y, n.z); }
    void TexCoord(float s, float t) override { glTexCoord2f(s, t); }
    void Vertex(const TsgVector3f& p) override { glVertex3f(p.x, p.y, p.z); }
};

// BeginEffectGeometry and EndEffectGeometry both ask this, so the attribute push and pop stay
// paired only if both are given the same look.
bool changesState(const TsgEffectLook& look)
{
    return look.m_bColourMaterial || look.m_bUntextured || look.m_bLineWidth || look.m_bInView;
}

}  // namespace

bool TsgOpenGLRenderer::HasGLExtension(const char* sName) const
{
    if (sName == nullptr || *sName == '\0') {
        return false;
    }
    return HasExtensionWord(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), sName);
}

// Sixteen floats in OpenGL's column order, with the translation at 12 to 14. During a mesh draw
// this is the view times the mesh's world matrix.
void TsgOpenGLRenderer::GetModelViewMatrix(float afOut[16]) const { glGetFloatv(GL_MODELVIEW_MATRIX, afOut); }

void TsgOpenGLRenderer::DrawInterleavedQuads(const TsgT2N3V3* pVertices, std::int32_t iCount)
{
    if (pVertices == nullptr || iCount <= 0) {
        return;
    }
    // With a buffer bound, OpenGL would read pVertices as an offset into it, so the binding is set
    // to 0 for the draw and put back afterwards.
    GLint iArrayBuffer = 0;
    const bool bBuffers = GLEW_ARB_vertex_buffer_object != 0;
    if (bBuffers) {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &iArrayBuffer);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Sets and enables the texture coordinate, normal and position arrays in one call, replacing
    // the mesh's own until the pop. Stride 0 means tightly packed: 2 + 3 + 3 floats, 32 bytes a
    // vertex.
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, pVertices);
    // iCount counts vertices, not quads: 8 draws two quads, and 10 also draws two because OpenGL
    // ignores an incomplete last one.
    glDrawArrays(GL_QUADS, 0, iCount);
    glPopClientAttrib();
    if (bBuffers) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(iArrayBuffer));
    }
}

// kSaved is filled only for a look drawn in view space, and must reach EndEffectGeometry
// unchanged. The sink holds no state, so one static instance serves every call.
TsgEffectSink& TsgOpenGLRenderer::BeginEffectGeometry(const TsgEffectLook& look, TsgEffectMatrices& kSaved)
{
    static GLEffectSink s_kSink;
    if (!changesState(look)) {
        return s_kSink;
    }
    // The enable bit covers colour material and texturing, the lighting bit the glColorMaterial
    // choice, the line bit the width, and the current bit the colour and normal the effect leaves
    // behind.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    if (look.m_bInView) {
        // The mesh's world matrix sits on the camera view (the mesh draw
        // pushed it): the view is beneath it, and a copy stays pushed for
        // the mesh draw's pop.
        glGetFloatv(GL_MODELVIEW_MATRIX, kSaved.m_afModelView);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPushMatrix();
        glGetFloatv(GL_MODELVIEW_MATRIX, kSaved.m_afView);
    }
    if (look.m_bColourMaterial) {
        // Under lighting OpenGL ignores glColor unless colour material feeds it into the material.
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }
    if (look.m_bUntextured) {
        glDisable(GL_TEXTURE_2D);
    }
    if (look.m_bLineWidth) {
        glLineWidth(look.m_fLineWidth);
    }
    return s_kSink;
}

void TsgOpenGLRenderer::EndEffectGeometry(const TsgEffectLook& look, const TsgEffectMatrices& kSaved)
{
    if (!changesState(look)) {
        return;
    }
    if (look.m_bInView) {
        // Overwrites the top matrix without changing the stack depth, so the mesh draw's own pop
        // still fits. The attribute push does not save the matrix mode, so model-view must still
        // be current here.
        glLoadMatrixf(kSaved.m_afModelView);
    }
    glPopAttrib();
}

std::int32_t TsgOpenGLRenderer::QueryFixedTextureUnits() const
{
    if (GLEW_ARB_multitexture == 0) {
        return 1;
    }
    // Stays 1 if the query writes nothing.
    GLint iUnits = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &iUnits);
    return iUnits;
}

// Bit i of each mask stands for texture unit i. With iUnits 2, uTransformed 1 and uUntextured 2,
// unit 0 draws through afMatrix and unit 1 draws without its 2D texture. With iUnits 0 both loops
// are skipped and the mesh draws with the state as it is.
void TsgOpenGLRenderer::DrawTextureTransformedMesh(TsgObject* pTarget, const float* afMatrix, std::int32_t iUnits,
                                                   std::uint32_t uTransformed, std::uint32_t uUntextured)
{
    // The masks have 32 bits, and shifting by 32 or more would be undefined.
    constexpr std::int32_t MAX_UNITS = 32;
    const std::int32_t n = iUnits < MAX_UNITS ? iUnits : MAX_UNITS;
    const auto has = [](std::uint32_t uMask, std::int32_t i) { return ((uMask >> i) & 1u) != 0; };
    GLboolean abWasEnabled[MAX_UNITS] = {};
    bool bPushed = false;
    for (std::int32_t i = 0; i < n; ++i) {
        // A single unit needs no selection, and without multitexture, where QueryFixedTextureUnits
        // gives 1, the entry point may be null.
        if (n > 1) {
            glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0_ARB + i));
        }
        if (has(uTransformed, i)) {
            glMatrixMode(GL_TEXTURE);
            glPushMatrix();
            glLoadMatrixf(afMatrix);
            bPushed = true;
        }
        // Read before the disable below, so the second loop knows which units to turn on again.
        glGetBooleanv(GL_TEXTURE_2D, &abWasEnabled[i]);
        if (has(uUntextured, i)) {
            glDisable(GL_TEXTURE_2D);
        }
    }
    TsgEffectModel::DrawMesh(pTarget);
    for (std::int32_t i = 0; i < n; ++i) {
        if (n > 1) {
            glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0_ARB + i));
        }
        // Each unit has its own texture matrix stack, so the pop must run with the same unit
        // active as the push.
        if (has(uTransformed, i)) {
            glMatrixMode(GL_TEXTURE);
            glPopMatrix();
        }
        // The first loop only ever disables, so a unit that was off needs nothing.
        if (abWasEnabled[i] == GL_TRUE) {
            glEnable(GL_TEXTURE_2D);
        }
    }
    // Later passes and effects expect unit 0 and the model-view stack.
    if (n > 1) {
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    if (bPushed) {
        glMatrixMode(GL_MODELVIEW);
    }
}

// Leaves the projection matrix current, so a caller that wants model-view must select it. OpenGL
// guarantees only two levels of projection stack, so nested pairs may not fit.
void TsgOpenGLRenderer::PushMatrices()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
}

// Must match one PushMatrices. Projection goes first so that model-view, which the mesh draws and
// effects expect, ends up current.
void TsgOpenGLRenderer::PopMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
