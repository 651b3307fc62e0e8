// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/animation/tsg_color_rgb_kiro_controller.h"
#include "engine/animation/tsg_euler_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/animation/tsg_ivector3_kiro_controller.h"
#include "engine/animation/tsg_kiro_controller.h"
#include "engine/animation/tsg_quaternion_kiro_controller.h"
#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/animation/tsg_vector3_kiro_controller.h"

extern "C" const bool tsg_stream_classes_engine_animation = true;
