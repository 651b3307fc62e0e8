#pragma once

#include "engine/core/tsg_type_record.h"

// The spatial's record, below the scene library that defines the class: the
// renderer and the effect states take spatials by kind (an effect's stored
// target must be one) without reaching the scene library.
TSG_TYPE_RECORD(TsgSpatial, TsgObject);
