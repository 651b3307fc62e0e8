// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_ik_goal.h"
#include "engine/animation/geometry/tsg_ik_joint.h"
#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/geometry/tsg_particle_controller.h"
#include "engine/animation/geometry/tsg_point_controller.h"
#include "engine/animation/geometry/tsg_skin_controller.h"

extern "C" const bool tsg_stream_classes_engine_animation_geometry = true;
