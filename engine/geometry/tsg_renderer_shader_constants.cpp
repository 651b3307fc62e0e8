// The renderer's constant upload, which reads the geometry: kept with that
// class.
#include "engine/geometry/tsg_geometry.h"
#include "engine/render/tsg_renderer.h"
#include "engine/render/tsg_shader_constants.h"

// Uploads constants only while both of the geometry's shaders are the renderer's current ones. A
// mismatch in either skips both uploads, so constants never go to another geometry's program. A
// null current shader that matches has no constants to load.
void TsgRenderer::LoadShaderConstants(TsgGeometry* pGeometry)
{
    if (pGeometry == nullptr || pGeometry->GetVertexShader() != m_pCurrentVertexShader ||
        pGeometry->GetPixelShader() != m_pCurrentPixelShader) {
        return;
    }
    if (m_pCurrentVertexShader != nullptr) {
        LoadVertexShaderConstants(TsgObject::CastTo<TsgShaderConstants>(pGeometry->GetVertexShaderConstants()),
                                  pGeometry);
    }
    if (m_pCurrentPixelShader != nullptr) {
        LoadPixelShaderConstants(TsgObject::CastTo<TsgShaderConstants>(pGeometry->GetPixelShaderConstants()),
                                 pGeometry);
    }
}
