#pragma once
// Gulls over the harbour: each a skinned mesh, its body and two wings
// following bones, the wings beaten by IK chains reaching for aims that a
// Kiro track moves up and down.
class TsgNode;

namespace show {

// Names the tests look for: the gull hanging in the wind up to the left of
// the harbour's wide shot, its skin, the right shoulder (which carries that
// wing's IK chain), the aim the chain reaches for and the wing's tip.
inline constexpr const char* HANGING_GULL_SKIN = "Gull 1 Skin";
inline constexpr const char* HANGING_GULL_RIGHT_SHOULDER = "Gull 1 Right Shoulder";
inline constexpr const char* HANGING_GULL_RIGHT_AIM = "Gull 1 Right Aim";
inline constexpr const char* HANGING_GULL_RIGHT_TIP = "Gull 1 Right Tip";

// The flock under a node at the scene's origin: the hanging gull, its
// wings up on every beat and down halfway to the next, and two gulls
// gliding across the sky behind the harbour at their own beats. The skins
// hold world-space vertices, so the node must stay unmoved.
TsgNode* gulls();

}  // namespace show
