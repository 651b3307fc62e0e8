#pragma once

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_spatial.h"

// What the renderer's texture projection draws: a subtree with a texture
// cast from a projector camera's frustum, on the highest free texture unit.
// Not a scene node and never streamed.
struct TsgProjectedTexture {
    TsgSmartPointer<TsgSpatial> m_spSubtree;
    TsgSmartPointer<TsgCamera> m_spProjector;
    TsgSmartPointer<TsgTexture> m_spTexture;
    TsgSmartPointer<TsgTextureState> m_spTextureState;
};
