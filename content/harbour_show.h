#pragma once
// The harbour at dusk as a 3D scene of the engine's own classes.

class TsgNode;

// The picture the harbour's sea (mesh "Sea") wears; a file of the harbour's pictures.
inline constexpr const char* SEA_PICTURE = "harbour_water.png";

namespace show {

// The harbour at dusk: sea, pier, lighthouse with its lamp on, a boat
// sailing past. Cameras: wide (0), low by the pier (1), the tower (2, aimed
// at a target node up the tower), the west quay (3).
TsgNode* harbour();

}  // namespace show
