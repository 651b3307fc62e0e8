/*
 * Walks a scene subtree and hands the shaders or textures found on it to the renderer for release.
 * Both functions give the shared walk a visitor that filters by type and skips empty slots. The
 * renderer is used unchecked, so it must not be null once there is something to release.
 */
#include "engine/geometry/tsg_renderer_release.h"

#include "engine/geometry/tsg_geometry.h"
#include "engine/render/tsg_renderer.h"
#include "engine/render/tsg_shader_constants.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_hierarchy_walk.h"

namespace {

// Each spatial of the subtree once, by the one walk: every child a node
// lists, at any depth.
template <class Visit>
void walk(TsgSpatial* pSpatial, Visit& visit)
{
    TsgWalkPass pass(TsgWalkPass::VISIT);
    pass.m_visit = visit;
    TsgHierarchyWalk::Run(pass, pSpatial);
}

}  // namespace

void TsgReleaseAllShaderPrograms(TsgRenderer* pRenderer, TsgSpatial* pSubtree)
{
    auto visit = [pRenderer](TsgSpatial* pSpatial) {
        if (auto* pGeometry = TsgObject::CastTo<TsgGeometry>(pSpatial)) {
            // A shader used by several geometries is handed over once for each of them.
            if (pGeometry->GetVertexShader() != nullptr) {
                pRenderer->ReleaseShader(pGeometry->GetVertexShader());
            }
            if (pGeometry->GetPixelShader() != nullptr) {
                pRenderer->ReleaseShader(pGeometry->GetPixelShader());
            }
        }
    };
    walk(pSubtree, visit);
}

void TsgReleaseAllTextures(TsgRenderer* pRenderer, TsgSpatial* pSubtree)
{
    auto visit = [pRenderer](TsgSpatial* pSpatial) {
        // The smart pointer holds a reference to the state while its texture units are read.
        TsgSmartPointer<TsgRenderState> spState = pSpatial->GetRenderState(TsgRenderState::TEXTURE);
        if (auto* pTextures = TsgObject::CastTo<TsgTextureState>(spState.Get())) {
            for (std::int32_t i = 0; i < TsgTextureState::MAX_UNITS; ++i) {
                if (TsgTexture* pTexture = pTextures->GetTexture(i)) {
                    pRenderer->ReleaseTexture(pTexture);
                }
            }
        }
    };
    walk(pSubtree, visit);
}
