#pragma once
#include <algorithm>
#include <cstdint>

#include "player/sdk/anim_key.h"

namespace anim_track {

// Keys per block at most: a block stays small enough for the allocator to
// reuse, and a key kept by an undo recorder keeps little else alive.
constexpr int MAX_BLOCK_KEYS = 256;

// The value keys of one load, made in blocks; the open block is let go when
// the load ends.
class KeyMakerC {
public:
    KeyMakerC() = default;
    KeyMakerC(const KeyMakerC&) = delete;
    KeyMakerC& operator=(const KeyMakerC&) = delete;
    ~KeyMakerC()
    {
        if (m_pBlock)
            m_pBlock->drop();
    }

    // `keys_left()`: how many keys the bytes left could still hold, asked
    // only when a new block is needed.
    template <typename KeysLeft>
    FloatAnimKeyC* make(int component_count, KeysLeft&& keys_left)
    {
        if (!m_pBlock || m_pBlock->get_free() == 0) {
            if (m_pBlock)
                m_pBlock->drop();
            m_pBlock = FloatKeyBlockC::create(int(std::clamp<uint32_t>(keys_left(), 1, MAX_BLOCK_KEYS)));
        }
        return m_pBlock->add(component_count);
    }

private:
    FloatKeyBlockC* m_pBlock = nullptr;
};

}  // namespace anim_track
