#pragma once
// Buoys at night as a 3D scene of the engine's own classes.

class TsgNode;

namespace show {

// Night buoys: red and green buoys marking a channel that runs away from
// the front camera, rocking on the swell under the stars and the moon, lit
// by the moon alone, their lamps glowing by themselves. Cameras: front (0),
// along the channel from its side (1), high over the starboard hand (2).
TsgNode* buoys();

}  // namespace show
