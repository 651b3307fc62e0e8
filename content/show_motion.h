#pragma once
// Things of the show moved by the engine's own controllers rather than by
// tracks of the player's table.
#include <vector>

#include "engine/math/tsg_vector3f.h"

class TsgNode;
class TsgParticles;
class TsgPolypoint;

namespace show {

// Spray round a rock at `centre`: a ring of particles wheeling about it.
TsgParticles* rock_spray(const TsgVector3f& centre);
// The dust between the stars, points about `centre` turning slowly as
// the sky does.
TsgPolypoint* star_dust(const TsgVector3f& centre, const std::vector<TsgVector3f>& offsets);
// A dinghy on its mooring by the pier at `at`, bobbing and swinging to
// its keyframes, a four-second round.
TsgNode* moored_dinghy(const TsgVector3f& at);

}  // namespace show
