#pragma once
// The lighthouse's lamp: its glass, shown by a switch, round a dark
// housing, brightening and dimming with the music together with the light
// it throws on the tower.
class TsgNode;
class TsgPointLight;

namespace show {

// The lamp is lit for this many beats, then dim for as many, over and over,
// fading from one to the other round each turn.
inline constexpr int LAMP_BEATS = 2;
// Whether the lamp is lit `beat` beats into its scene.
constexpr bool lamp_lit_on_beat(int beat) { return beat / LAMP_BEATS % 2 == 0; }

// The lamp at `height` on the tower's axis, flashing for `length` seconds;
// `light` is placed there and fades with the glass.
TsgNode* lighthouse_lamp(float height, TsgPointLight* light, float length);

}  // namespace show
