// The default instance of every render-state type, made before the entry
// function runs. They live in this one file, which every user of the table
// links, so no default is lost with an object file the linker skips.
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"

TsgRenderState* defaultStateTable[TsgRenderState::TYPE_COUNT] = {};

TsgSmartPointer<TsgAlphaState> TsgAlphaState::ms_spDefault;
TsgSmartPointer<TsgBlendingState> TsgBlendingState::ms_spDefault;
TsgSmartPointer<TsgCgFXState> TsgCgFXState::ms_spDefault;
TsgSmartPointer<TsgCullState> TsgCullState::ms_spDefault;
TsgSmartPointer<TsgDitherState> TsgDitherState::ms_spDefault;
TsgSmartPointer<TsgFogState> TsgFogState::ms_spDefault;
TsgSmartPointer<TsgLightState> TsgLightState::ms_spDefault;
TsgSmartPointer<TsgMaterialState> TsgMaterialState::ms_spDefault;
TsgSmartPointer<TsgPolygonOffsetState> TsgPolygonOffsetState::ms_spDefault;
TsgSmartPointer<TsgShadeState> TsgShadeState::ms_spDefault;
TsgSmartPointer<TsgTextureState> TsgTextureState::ms_spDefault;
TsgSmartPointer<TsgVertexColorState> TsgVertexColorState::ms_spDefault;
TsgSmartPointer<TsgWireframeState> TsgWireframeState::ms_spDefault;
TsgSmartPointer<TsgZBufferState> TsgZBufferState::ms_spDefault;

namespace {

template <class T>
bool createDefaultState()
{
    T::ms_spDefault = new T;
    defaultStateTable[T::ms_spDefault->GetStateType()] = T::ms_spDefault.Get();
    return true;
}

// Defined after the references above, so they exist when these run.
[[maybe_unused]] const bool g_bDefaultStatesCreated =
    createDefaultState<TsgAlphaState>() && createDefaultState<TsgBlendingState>() &&
    createDefaultState<TsgCgFXState>() && createDefaultState<TsgCullState>() && createDefaultState<TsgDitherState>() &&
    createDefaultState<TsgFogState>() && createDefaultState<TsgLightState>() &&
    createDefaultState<TsgMaterialState>() && createDefaultState<TsgPolygonOffsetState>() &&
    createDefaultState<TsgShadeState>() && createDefaultState<TsgTextureState>() &&
    createDefaultState<TsgVertexColorState>() && createDefaultState<TsgWireframeState>() &&
    createDefaultState<TsgZBufferState>();

}  // namespace
