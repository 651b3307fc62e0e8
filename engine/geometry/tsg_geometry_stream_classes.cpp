// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/geometry/tsg_bezier_cylinder.h"
#include "engine/geometry/tsg_bezier_mesh.h"
#include "engine/geometry/tsg_bezier_patch.h"
#include "engine/geometry/tsg_bezier_rectangle.h"
#include "engine/geometry/tsg_bezier_triangle.h"
#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/geometry/tsg_geometry.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_polyline.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/geometry/tsg_tri_mesh.h"

extern "C" const bool tsg_stream_classes_engine_geometry = true;
