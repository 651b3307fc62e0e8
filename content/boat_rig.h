#pragma once
// The harbour boat's canvas, spars and rigging: curved sails as Bezier
// patches, the mast and the ensign's staff turned on the lathe and its
// lines as polylines, in the boat's own frame (bow towards +x, mast just
// forward of the origin, deck at y = 0.3).
#include "content/boat_hull.h"
#include "engine/math/tsg_vector3f.h"

class TsgBezierMesh;
class TsgLightState;
class TsgNode;

namespace show {

// The boat's hull: its deck at the rig's foot, the keel under the water.
inline constexpr HullShapeS SAILING_HULL{1.25f, 1.18f, 0.48f, -0.2f, 0.3f};

// The boat's canvas, one patch of each kind: the mainsail bellying out,
// the jib, the masthead pennant, the ensign, the furled cover on the boom
// and the spray hood over the cockpit. Its colours run from the sunlit
// foot to the pale head through the vertex colours. Every sail turns its
// lit side to `towards_sun` (in the boat's frame), across the boat.
TsgBezierMesh* boat_sails(const TsgVector3f& towards_sun);
// The boat's standing rigging: the shrouds, the backstay and the forestay
// from the masthead, and the lifeline closed round the deck.
TsgNode* boat_rigging();
// The mast ("Mast") from the deck to the pennant's head, the mainsail's
// luff along it, and the ensign's staff ("Ensign Staff") at the stern.
TsgNode* boat_spars();
// The whole boat under `name`: the hull, the spars, the sails and the
// rigging; `wire_light`, if given, lights the rigging alone.
TsgNode* sailing_boat(const char* name, const TsgVector3f& towards_sun, TsgLightState* wire_light);

}  // namespace show
