/*
 * Matches keys by pointer, not content, so a key shared by both lists passes into the copy and,
 * given as `kept`, escapes release.
 */
#include "player/sdk/anim_key_copy.h"

#include <algorithm>

#include "player/sdk/anim_key.h"

std::vector<AnimKeyC*> keys_for_copy(const std::vector<AnimKeyC*>& own, const std::vector<AnimKeyC*>& other)
{
    std::vector<AnimKeyC*> sorted(own);
    std::sort(sorted.begin(), sorted.end());
    std::vector<AnimKeyC*> keys;
    keys.reserve(other.size());
    for (AnimKeyC* key : other) {
        const bool shared = std::binary_search(sorted.begin(), sorted.end(), key);
        // Own {A, B} and other {B, C} give {B, duplicate of C}, in the order of `other`.
        keys.push_back(shared ? key : static_cast<AnimKeyC*>(key->duplicate()));
    }
    return keys;
}

void release_keys_dropped(const std::vector<AnimKeyC*>& old, const std::vector<AnimKeyC*>& kept)
{
    std::vector<AnimKeyC*> sorted(kept);
    std::sort(sorted.begin(), sorted.end());
    for (AnimKeyC* key : old) {
        // Old {A, B} against kept {B, C} releases A alone.
        if (!std::binary_search(sorted.begin(), sorted.end(), key))
            DataObjectI::release(key);
    }
}
