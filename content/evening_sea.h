#pragma once
// The evening's rolling water, one kind for every scene that has it: the
// harbour's swell on a swell grid wearing the harbour's water picture,
// carried in by the tide.
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector3f.h"

class TsgNode;
class TsgTriMesh;

namespace show {

struct EveningSeaS {
    // The fine square's centre (its height the water's) and half side, its
    // cells a side, and the rings out to `reach`: in the scene's units.
    TsgVector3f centre;
    float half;
    int cells;
    float reach;
    int rings;
    // The water's lit colour and the sky's glow in it.
    TsgColorRGB colour, glow;
    // The tide carries the water from `from` to `to` over `seconds`.
    TsgVector3f from, to;
    float seconds;
    // How much larger the swell and its picture are than the harbour's.
    float scale = 1.0f;
};

// A node named "Tide" holding the water mesh `name`; `mesh`, if given,
// receives the mesh so that a scene can add states of its own to it.
TsgNode* evening_sea(const char* name, const EveningSeaS& sea, TsgTriMesh** mesh = nullptr);

}  // namespace show
