#pragma once
// The headland: a rock rising from the sea whose detail falls away as the
// camera pulls back, a full-frame shot after the coast.
#include "content/krt_show.h"

class TsgNode;

inline constexpr KrtShowPlaceS KRT_HEADLAND = full_frame("Headland", seconds(34), seconds(44));
// How far the camera goes: the distances at which the levels change.
inline constexpr float HEADLAND_NEAR = 14.0f;
inline constexpr float HEADLAND_MIDDLE = 26.0f;

namespace show {
// The headland's scene: a discrete level-of-detail node choosing among
// three copies of one continuous level-of-detail rock, stored at full
// detail, a quarter and two fifths of the way through its collapses, the
// sea it stands in under the evening haze, and a low camera on a Kiro track
// pulling away and back.
TsgNode* headland();
}  // namespace show

void build_lod_show(ShowDocumentC& document, SceneC& main);
