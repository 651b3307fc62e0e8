#pragma once
#include <vector>

class AnimKeyC;

// The keys a copy takes from `other`: each duplicated, but for a key `own`
// holds too, which stays as it is. The other may be a snapshot sharing the
// copier's keys; kept, they leave that snapshot whole.
std::vector<AnimKeyC*> keys_for_copy(const std::vector<AnimKeyC*>& own, const std::vector<AnimKeyC*>& other);
// Releases every key of `old` that `kept` does not hold.
void release_keys_dropped(const std::vector<AnimKeyC*>& old, const std::vector<AnimKeyC*>& kept);
