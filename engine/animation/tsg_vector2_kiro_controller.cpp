#include "engine/animation/tsg_vector2_kiro_controller.h"

// The class lives in its header; this unit makes the library register it.
