// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/core/tsg_ambient_light.h"
#include "engine/core/tsg_camera.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_directional_light.h"
#include "engine/core/tsg_light.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_point_light.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/core/tsg_spot_light.h"

extern "C" const bool tsg_stream_classes_engine_core = true;
