#include "engine/render/tsg_renderer.h"

#include <cstring>

#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"

namespace {

// The set's entry of type t, as that type's class (none when it is not).
template <class T>
T* entryOf(const TsgRenderStateSet& aStates, int t)
{
    return TsgObject::CastTo<T>(aStates[static_cast<std::size_t>(t)].Get());
}

std::vector<TsgRenderer*>& liveRenderers()
{
    static std::vector<TsgRenderer*> s_aRenderers;
    return s_aRenderers;
}

}  // namespace

TsgRenderer::TsgRenderer() { liveRenderers().push_back(this); }

TsgRenderer::TsgRenderer(std::int32_t iWidth, std::int32_t iHeight) : m_iWidth(iWidth), m_iHeight(iHeight)
{
    liveRenderers().push_back(this);
}

TsgRenderer::~TsgRenderer()
{
    auto& aRenderers = liveRenderers();
    std::erase(aRenderers, this);
}

const std::vector<TsgRenderer*>& TsgRenderer::GetLiveRenderers() { return liveRenderers(); }

const TsgTypeRecord* TsgRenderer::getTypeRecord() const { return &TsgTypeOf<TsgRenderer>; }

void TsgRenderer::Load(TsgStream&, TsgStreamLink*) {}
void TsgRenderer::ResolveLinks(TsgStream&, TsgStreamLink*) {}
bool TsgRenderer::CollectForSave(TsgStream&) { return false; }
void TsgRenderer::Save(TsgStream&) const {}
std::size_t TsgRenderer::GetStreamedSize() const { return 0; }

std::size_t TsgRenderer::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgRenderer) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

void TsgRenderer::ApplyStateSet(const TsgRenderStateSet& aStates)
{
    if (m_bStateOverride) {
        return;
    }
    if (!m_bSkipAlpha) {
        ApplyAlphaState(entryOf<TsgAlphaState>(aStates, TsgRenderState::ALPHA));
    }
    if (!m_bSkipBlending) {
        applyBlendingState(entryOf<TsgBlendingState>(aStates, TsgRenderState::BLENDING));
    }
    ApplyDitherState(entryOf<TsgDitherState>(aStates, TsgRenderState::DITHER));
    ApplyCullState(entryOf<TsgCullState>(aStates, TsgRenderState::CULL));
    applyFogState(entryOf<TsgFogState>(aStates, TsgRenderState::FOG));
    applyLightState(entryOf<TsgLightState>(aStates, TsgRenderState::LIGHT));
    applyMaterialState(entryOf<TsgMaterialState>(aStates, TsgRenderState::MATERIAL));
    ApplyPolygonOffsetState(entryOf<TsgPolygonOffsetState>(aStates, TsgRenderState::POLYGON_OFFSET));
    ApplyShadeState(entryOf<TsgShadeState>(aStates, TsgRenderState::SHADE));
    if (!m_bSkipTexture) {
        ApplyTextureState(entryOf<TsgTextureState>(aStates, TsgRenderState::TEXTURE));
    }
    ApplyVertexColorState(entryOf<TsgVertexColorState>(aStates, TsgRenderState::VERTEX_COLOR));
    ApplyWireframeState(entryOf<TsgWireframeState>(aStates, TsgRenderState::WIREFRAME));
    ApplyZBufferState(entryOf<TsgZBufferState>(aStates, TsgRenderState::ZBUFFER));
    ApplyCgFXState(entryOf<TsgCgFXState>(aStates, TsgRenderState::CGFX));
}
