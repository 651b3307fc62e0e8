#pragma once
// The lighthouse's rooms as convex regions inside the tower, the keeper's
// room below and the lamp room above, joined by an open hatch (a portal).
// From outside, the tower draws as the outside scene of its regions.
class TsgNode;
class TsgSpatial;

namespace show {

// The region system in the tower's own frame (walls 0.6 from its axis,
// the hatch at height 3.6), with `outside` as what shows from outside.
TsgNode* lighthouse_rooms(TsgSpatial* outside);

}  // namespace show
