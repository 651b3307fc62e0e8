#pragma once

#include "engine/core/tsg_buffer_objects.h"

// The data containers' buffer objects on OpenGL, through GLEW's ARB entry
// points; the renderer's draws hand them to the containers they draw.
TsgBufferObjects* TsgOpenGLBufferObjects();
