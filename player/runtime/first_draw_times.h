#pragma once
#include <vector>

class SceneC;

// The frame times at which the scene's effects are drawn for the first
// time, each once, ascending: the earliest time in [0, the scene's length)
// at which an effect's layer and the effect itself are both on. A frame
// drawn at each of them draws every effect at least once.
std::vector<int> first_draw_times(const SceneC* scene);
