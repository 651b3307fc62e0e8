#pragma once
// The calm sea as a mirror: the lighthouse reflected in the water and the
// boat's shadow on the pier, the last shot of the dusk before the night.
#include "content/krt_show.h"

inline constexpr KrtShowPlaceS KRT_MIRROR = full_frame("Mirror", seconds(44), seconds(52));

void build_krt_mirror_show(ShowDocumentC& document, SceneC& main);
