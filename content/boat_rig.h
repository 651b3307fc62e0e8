#pragma once
// The harbour boat's canvas and rigging: curved sails as Bezier patches and
// its lines as polylines, in the boat's own frame (bow towards +x, mast at
// the origin, deck at y = 0.3).
class TsgBezierMesh;
class TsgNode;

namespace show {

// The boat's canvas, one patch of each kind: the mainsail bellying out,
// the jib, the masthead pennant, the ensign, the furled cover on the boom
// and the spray hood over the cockpit. Its colours run from the sunlit
// foot to the pale head through the vertex colours.
TsgBezierMesh* boat_sails();
// The boat's standing rigging: the shrouds and the backstay from the
// masthead, and the lifeline closed round the deck.
TsgNode* boat_rigging();

}  // namespace show
