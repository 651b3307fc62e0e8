// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_shader_const.h"
#include "engine/render/tsg_shader_constants.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"

extern "C" const bool tsg_stream_classes_engine_render = true;
