#pragma once
// The calm sea as a mirror: the lighthouse reflected in the water and the
// boat's shadow on the pier, in a KRT Player box high in the sky between
// the harbour and the night sky, clear of the headland and the coast.
#include "content/krt_show.h"

inline constexpr KrtShowPlaceS KRT_MIRROR{"Mirror", 400, 480, 280, 160, seconds(30), seconds(36)};

void build_krt_mirror_show(ShowDocumentC& document, SceneC& main);
