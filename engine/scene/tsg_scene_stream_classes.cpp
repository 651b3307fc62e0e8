// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_bsp_tree.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_convex_region_manager.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_portal.h"
#include "engine/scene/tsg_spatial.h"
#include "engine/scene/tsg_switch_node.h"

extern "C" const bool tsg_stream_classes_engine_scene = true;
