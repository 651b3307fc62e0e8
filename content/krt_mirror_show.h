#pragma once
// The calm sea as a mirror: the lighthouse reflected in the water and the
// boat's shadow on the pier, in a KRT Player box in the sky's right corner
// until the night sky comes.
#include "content/krt_show.h"

inline constexpr KrtShowPlaceS KRT_MIRROR{"Mirror", 640, 480, 280, 160, seconds(24), seconds(36)};

void build_krt_mirror_show(ShowDocumentC& document, SceneC& main);
