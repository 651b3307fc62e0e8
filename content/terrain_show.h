#pragma once
// The coast: an island of cliffs and hills in the sea, four linked terrain
// pages flown past high over the water, a full-frame shot after the harbour.
#include "content/krt_show.h"
#include "content/picture_writer.h"

class TsgNode;

inline constexpr KrtShowPlaceS KRT_COAST = full_frame("Coast", seconds(22), seconds(34));
// Grid of the pages: COAST_PAGES x COAST_PAGES pages of COAST_SIZE samples.
inline constexpr int COAST_PAGES = 2;
inline constexpr int COAST_SIZE = 33;

namespace show {
// The coast's scene: the pages under a node of their own, water, a low sun,
// haze, and a camera on a Kiro track flying along the shore.
TsgNode* coast();
// The picture page (column, row) wears: its ground as the low sun lights it.
PaintedPictureS coast_ground(int column, int row);
}  // namespace show

void build_terrain_show(ShowDocumentC& document, SceneC& main);
