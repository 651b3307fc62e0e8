#include "engine/animation/tsg_color_rgb_kiro_controller.h"

// The class lives in its header; this unit makes the library register it.
