#pragma once
#include "player/sdk/color.h"
#include "player/sdk/vec2f.h"

// One drawn copy: image quad corners 0 to 3 and border corners 4 to 7 in
// layout coordinates, from (-w/2, -h/2) counter-clockwise, and its colour.
struct QuadRecordC {
    Vec2fC points[8];
    ColorC color{0.0f, 0.0f, 0.0f, 1.0f};
};
