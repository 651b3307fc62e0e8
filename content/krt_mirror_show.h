#pragma once
// The calm sea as a mirror: the lighthouse reflected in the water and the
// boat's shadow on the pier, in a KRT Player box over the sky.
#include "content/krt_show.h"

inline constexpr KrtShowPlaceS KRT_MIRROR{"Mirror", 400, 480, 320, 160, seconds(30), seconds(52)};

void build_krt_mirror_show(ShowDocumentC& document, SceneC& main);
