#include "engine/render/opengl/tsg_opengl_camera.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"

TsgOpenGLCamera::TsgOpenGLCamera(float fScreenWidth, float fScreenHeight)
    : m_fScreenWidth(fScreenWidth), m_fScreenHeight(fScreenHeight)
{
    UpdateFrustumPlanes();
    ApplyViewport();
    UpdateWorldPlanes();
}

TsgOpenGLCamera::~TsgOpenGLCamera() = default;

const TsgTypeRecord* TsgOpenGLCamera::getTypeRecord() const { return &TsgTypeOf<TsgOpenGLCamera>; }

void TsgOpenGLCamera::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgCamera::Load(stream, pLink);
    if (stream.HasError()) {
        return;
    }
    m_fScreenWidth = stream.ReadF32();
    m_fScreenHeight = stream.ReadF32();
}

void TsgOpenGLCamera::Save(TsgStream& stream) const
{
    TsgCamera::Save(stream);
    stream.WriteF32(m_fScreenWidth);
    stream.WriteF32(m_fScreenHeight);
}

std::size_t TsgOpenGLCamera::GetStreamedSize() const { return TsgCamera::GetStreamedSize() + 8; }

std::size_t TsgOpenGLCamera::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgOpenGLCamera) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgOpenGLCamera::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgOpenGLCamera::ExpandStringTree, this,
                                               &TsgTypeOf<TsgOpenGLCamera>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgOpenGLCamera>.GetName(), GetName()));
    pTree->SetChild(0, TsgCamera::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgOpenGLCamera::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pCamera = TsgObject::CastTo<TsgOpenGLCamera>(pObject);
    return pCamera == nullptr ? nullptr : pCamera->TsgOpenGLCamera::BuildStringTree(bFull);
}

void TsgOpenGLCamera::SetScreenSize(float fWidth, float fHeight)
{
    m_fScreenWidth = fWidth;
    m_fScreenHeight = fHeight;
    ApplyViewport();
}

void TsgOpenGLCamera::UpdateFrustumPlanes()
{
    TsgCamera::UpdateFrustumPlanes();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // GL refuses planes at or behind the eye, both depths equal or a side
    // of no width (animated values reach them); the projection then stays
    // the identity and no error is raised.
    const bool bUsable = std::isfinite(m_fNear) && std::isfinite(m_fFar) && std::isfinite(m_fLeft) &&
                         std::isfinite(m_fRight) && std::isfinite(m_fBottom) && std::isfinite(m_fTop) &&
                         m_fNear > 0.0f && m_fFar > 0.0f && m_fNear != m_fFar && m_fLeft != m_fRight &&
                         m_fBottom != m_fTop;
    if (bUsable) {
        glFrustum(m_fLeft, m_fRight, m_fBottom, m_fTop, m_fNear, m_fFar);
    }
}

namespace {

// Truncated toward zero; what no integer holds ends at the nearest one, and
// a value that is not a number at 0.
GLint truncatedPixels(float f)
{
    constexpr float LIMIT = 2147483520.0f;  // the largest float below 2^31
    if (!(f == f)) {
        return 0;
    }
    return static_cast<GLint>(f < -LIMIT ? -LIMIT : (f > LIMIT ? LIMIT : f));
}

}  // namespace

void TsgOpenGLCamera::ApplyViewport()
{
    // Each product is truncated toward zero on its own.
    const GLint iX = truncatedPixels(m_fScreenWidth * m_fViewportLeft);
    const GLint iY = truncatedPixels(m_fScreenHeight * m_fViewportBottom);
    const GLint iW = truncatedPixels(m_fScreenWidth * (m_fViewportRight - m_fViewportLeft));
    const GLint iH = truncatedPixels(m_fScreenHeight * (m_fViewportTop - m_fViewportBottom));
    // An inverted viewport (animated fractions cross) is an empty one: GL
    // refuses a negative size.
    glViewport(iX, iY, iW < 0 ? 0 : iW, iH < 0 ? 0 : iH);
}
