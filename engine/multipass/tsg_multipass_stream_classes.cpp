// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"

extern "C" const bool tsg_stream_classes_engine_multipass = true;
