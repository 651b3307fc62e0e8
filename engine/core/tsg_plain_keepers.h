#pragma once

#include <utility>
#include <vector>

// The keep rule of a load for objects that no counted link holds. Objects
// are numbered 0..n-1; aEdges are the links the load made, (linker, linked),
// counted or plain; abHeld[v] says whether a counted link of the load holds
// v; aiFinder[v] is the linker through which the walk from the top-level
// objects first reached v (-1 for none).
//
// An object no counted link holds is linked only plainly, so each of its
// linkers may keep it, as long as no keep closes a loop of holds (which
// would never be freed): the chosen keeps all run forward in one order of
// the link graph that every counted link and, where it can, the walk's first
// finds respect. A link whose keep would close a loop stays plain and reads
// none once its object goes. Linear in the objects and links; the answer
// lists each (keeper, kept) pair once.
std::vector<std::pair<int, int>> TsgChoosePlainKeepers(const std::vector<bool>& abHeld,
                                                       const std::vector<int>& aiFinder,
                                                       const std::vector<std::pair<int, int>>& aEdges);
