// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/opengl/tsg_opengl_camera.h"

extern "C" const bool tsg_stream_classes_engine_render_gl = true;
