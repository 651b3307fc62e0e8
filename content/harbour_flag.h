#pragma once
// The flag on the pier's end: one mesh whose shape the wind changes, from
// hanging limp by its pole to streaming out and rippling, through a morph
// between three shapes of it.
#include "engine/math/tsg_vector3f.h"

class TsgNode;

namespace show {

// The pole standing at `foot`, the flag at its top flying towards +x.
TsgNode* harbour_flag(const TsgVector3f& foot);

// Where the flag hangs and where it streams, in seconds of the harbour's
// clock: the wind rises and falls every four seconds.
inline constexpr float FLAG_LIMP_AT = 8.0f;
inline constexpr float FLAG_STREAMING_AT = 9.0f;

}  // namespace show
