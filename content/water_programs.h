#pragma once
// The night water's colour from a vertex and fragment program pair: bands
// of swell across the water in a tint that a Kiro track darkens as the
// night deepens.
class TsgTriMesh;

namespace show {

// Hands the mesh to the programs; its tint, a constant of the fragment
// program named `name`, runs from `from` to `to` blue over `seconds`.
void water_programs(TsgTriMesh* water, const char* name, float from, float to, float seconds);

}  // namespace show
