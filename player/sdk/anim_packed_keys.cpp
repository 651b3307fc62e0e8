// The packed key store of a loaded track: room for its keys, and the key
// objects they become when a key is asked for.
#include <algorithm>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/anim_key_maker.h"
#include "player/sdk/anim_key_views.h"

using anim_track::KeyMakerC;

// Growth at least doubles, so adding keys one by one seldom reallocates: with room for 100, asking
// for 101 gives 200, asking for 500 gives 500. `used` is left alone.
void AnimControllerC::PackedKeysC::make_room(size_t keys)
{
    if (keys <= times.size())
        return;
    keys = std::max(keys, 2 * times.size());
    times.resize(keys);
    records.resize(keys * stride());
    shape.resize(keys * 3u);
}

// Cuts the three arrays together to the `used` keys, dropping the slack left by doubling.
void AnimControllerC::PackedKeysC::fit()
{
    const size_t keys = size_t(used);
    times.resize(keys);
    records.resize(keys * stride());
    shape.resize(keys * 3u);
}

void AnimControllerC::make_key_objects() const
{
    if (!packed())
        return;
    const int n = m_oPacked.used;
    m_aKeys.reserve(m_aKeys.size() + size_t(n));
    KeyMakerC maker;
    with_packed([&](const auto& keys) {
        for (int i = 0; i < n; ++i) {
            const auto from = keys.key(i);
            // The count left sizes each new block: 600 keys ask for blocks of 256, 256 and 88.
            FloatAnimKeyC* key = maker.make(from.get_component_count(), [n, i] { return uint32_t(n - i); });
            key->set_time(from.time);
            key->set_flags(from.flags);
            // The values lead the record, so its start serves as the value array.
            key->set_value(from.fields);
            key->set_in_tangent(from.in_tangents());
            key->set_out_tangent(from.out_tangents());
            key->set_ease_in(from.get_ease_in());
            key->set_ease_out(from.get_ease_out());
            key->set_tension(from.get_tension());
            key->set_continuity(from.get_continuity());
            key->set_bias(from.get_bias());
            m_aKeys.push_back(key);
        }
    });
    // Only now, as the views above point into these arrays; with `used` back at 0, time_at() reads
    // the objects.
    m_oPacked = PackedKeysC{};
    mirror_keys();
}

