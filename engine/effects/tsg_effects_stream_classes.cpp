// Every streamable class of this library, so that a stream can hold any of
// them: a class registers where its header is seen, and the library's link
// option keeps this unit in every program that links the library.
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/effects/tsg_effect_spikes.h"
#include "engine/effects/tsg_effect_stream.h"
#include "engine/effects/tsg_effect_tcb_curve_field.h"
#include "engine/effects/tsg_effect_tcb_curve_morph.h"
#include "engine/effects/tsg_effect_tex_displacement.h"
#include "engine/effects/tsg_effect_tex_transformer.h"

extern "C" const bool tsg_stream_classes_engine_effects = true;
