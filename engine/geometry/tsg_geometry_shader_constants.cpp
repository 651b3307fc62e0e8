/*
 * Uploads a geometry's constants to the renderer one shader stage at a time, once both of its
 * shaders match the renderer's current pair.
 */
#include "engine/geometry/tsg_geometry.h"
#include "engine/render/tsg_renderer.h"
#include "engine/render/tsg_shader_constants.h"

void TsgGeometry::LoadShaderConstants(TsgRenderer* pRenderer)
{
    if (pRenderer == nullptr || GetVertexShader() != pRenderer->GetCurrentVertexShader() ||
        GetPixelShader() != pRenderer->GetCurrentPixelShader()) {
        return;
    }
    // Two null shaders match as well, so each stage is tested before its load.
    if (pRenderer->GetCurrentVertexShader() != nullptr) {
        pRenderer->LoadVertexShaderConstants(TsgObject::CastTo<TsgShaderConstants>(GetVertexShaderConstants()), this);
    }
    if (pRenderer->GetCurrentPixelShader() != nullptr) {
        pRenderer->LoadPixelShaderConstants(TsgObject::CastTo<TsgShaderConstants>(GetPixelShaderConstants()), this);
    }
}
