#include "engine/animation/tsg_vector3_kiro_controller.h"

// The class lives in its header; this unit makes the library register it.
