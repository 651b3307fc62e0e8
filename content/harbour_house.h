#pragma once
// The harbourmaster's house on the quay, drawn far side first through
// binary space partitions: its walls split by a hand-set plane, its roof
// by a tree built from the roof's own triangles.
#include "engine/math/tsg_vector3f.h"

class TsgNode;

namespace show {

TsgNode* harbour_house(const TsgVector3f& at);

}  // namespace show
