#pragma once
// The night sky's bank of cloud: metaball puffs heaped into one billow,
// silvered on the moon's side, its outline frayed by soft puffs of mist.
#include <initializer_list>
#include <utility>

#include "engine/math/tsg_vector3f.h"

struct ShowDocumentC;
class TsgNode;

namespace show {

// The mist's picture joins the document: before the scene that wears it.
void add_cloud_picture(ShowDocumentC& document);
// The bank, drifting along its keys (seconds, place); `moon` is where the
// moon stands, whose light silvers the bank's edges.
TsgNode* cloud_bank(std::initializer_list<std::pair<float, TsgVector3f>> drift, const TsgVector3f& moon);

}  // namespace show
