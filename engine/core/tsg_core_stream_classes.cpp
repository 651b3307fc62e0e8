// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_smart_data_containers.h"

extern "C" const bool tsg_stream_classes_engine_core = true;
