#include "player/runtime/first_draw_times.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/effect.h"

namespace {

using IntervalS = std::pair<int64_t, int64_t>;

// The frame times [on, off) of the range's (on, off) pairs, for a range
// asked about the frame time less `offset`; cut to [0, end), sorted by
// their start, empty ones dropped.
std::vector<IntervalS> on_intervals(const ActiveRangeC* range, int64_t offset, int64_t end)
{
    std::vector<IntervalS> intervals;
    const int keys = range->get_key_count();
    for (int i = 0; i + 1 < keys; i += 2) {
        const AnimKeyC* on_key = range->get_key(i);
        const AnimKeyC* off_key = range->get_key(i + 1);
        if (!on_key || !off_key)
            continue;
        const int64_t start = static_cast<int64_t>(range->get_start()) + offset;
        const int64_t on = std::max<int64_t>(0, start + on_key->get_time());
        const int64_t off = std::min<int64_t>(end, start + off_key->get_time());
        if (on < off)
            intervals.emplace_back(on, off);
    }
    std::sort(intervals.begin(), intervals.end());
    return intervals;
}

// The earliest time both lists hold, or -1. Of two intervals that do not
// meet, the one that ends first meets none of the other list's later ones.
int64_t earliest_common(const std::vector<IntervalS>& a, const std::vector<IntervalS>& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const int64_t from = std::max(a[i].first, b[j].first);
        const int64_t to = std::min(a[i].second, b[j].second);
        if (from < to)
            return from;
        if (a[i].second <= b[j].second)
            ++i;
        else
            ++j;
    }
    return -1;
}

}  // namespace

std::vector<int> first_draw_times(const SceneC* scene)
{
    std::vector<int> times;
    if (!scene)
        return times;
    const int64_t end = scene->get_length();
    for (int l = 0; l < scene->get_layer_count(); ++l) {
        const LayerC* layer = scene->get_layer(l);
        const ActiveRangeC* range = layer ? layer->get_active_range() : nullptr;
        if (!range)
            continue;
        const std::vector<IntervalS> layer_on = on_intervals(range, 0, end);
        if (layer_on.empty())
            continue;
        for (int e = 0; e < layer->get_effect_count(); ++e) {
            const EffectI* effect = layer->get_effect(e);
            const ActiveRangeC* effect_range = effect ? effect->get_active_range() : nullptr;
            if (!effect_range)
                continue;
            // The loop asks the effect's range about the layer's local time.
            const int64_t first =
                earliest_common(layer_on, on_intervals(effect_range, range->get_start(), end));
            if (first >= 0)
                times.push_back(static_cast<int>(first));
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}
