/*
 * Checks first_draw_times(), which turns a scene into the sorted, distinct times at which its
 * effects are first drawn. Both tests describe layers and effects as plain specs, and build()
 * turns these into a real scene. The first test compares hand-worked cases with known answers; the
 * second compares random scenes with a search over every tick. An effect's range is read in its
 * layer's local time, so the layer's start is subtracted before the effect is asked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/scene.h"
#include "player/runtime/first_draw_times.h"
#include "player/sdk/active_range.h"
#include "tests/player/runtime/main_loop_fakes.h"

namespace {

// A range with its start and (on, off) key times relative to it.
struct RangeSpecS {
    int start;
    std::vector<int> keys;
};

// Adds the start to each key, because the range takes its keys on the same scale as its start:
// {300, {0, 100}} becomes start 300 with keys 300 and 400.
void fill_range(ActiveRangeC* range, const RangeSpecS& spec)
{
    range->set_start(spec.start);
    for (int key : spec.keys)
        range->add_key(spec.start + key);
}

struct LayerSpecS {
    RangeSpecS range;
    std::vector<RangeSpecS> effects;
};

void build(SceneC& scene, int length, const std::vector<LayerSpecS>& layers)
{
    scene.set_settings(800, 600, length, 120, 8, 4);
    for (const LayerSpecS& spec : layers) {
        LayerC* layer = LayerC::create_layer(&scene);
        fill_range(layer->get_active_range(), spec.range);
        for (const RangeSpecS& effect_spec : spec.effects) {
            auto* effect = new CountingEffectC();
            fill_range(effect->get_active_range(), effect_spec);
            // The order in which effects land in the layer does not matter here, since the
            // expected times are sorted and carry no effect names.
            layer->insert_effect(effect);
        }
        scene.add_layer(layer);
    }
}

TEST(FirstDrawTimesTest, EachEffectOnceAtTheFirstTimeItIsDrawn)
{
    const struct {
        const char* what;
        int length;
        std::vector<LayerSpecS> layers;
        // Scene times, ascending and without duplicates; empty if nothing is ever drawn. For a
        // layer starting at 1000 and an effect with start 300 and first key 0, the time is 1000 +
        // 300 = 1300. A layer on from -1000 is cut to 0, and two effects that both begin at 0 give
        // a single 0.
        std::vector<int> expected;
    } cases[] = {
        {"from the layer's start", 4096, {{{0, {0, 4096}}, {{0, {0, 10000}}}}}, {0}},
        {"a later layer, an effect later in it", 8192, {{{1000, {0, 5000}}, {{0, {500, 10000}}}}}, {1500}},
        {"an effect starting before its layer", 8192, {{{2000, {0, 5000}}, {{0, {-500, 10000}}}}}, {2000}},
        {"an effect with a start of its own", 8192, {{{1000, {0, 5000}}, {{300, {0, 100}}}}}, {1300}},
        // The effect's first pair falls in the layer's gap, its second in the
        // layer's second pair.
        {"the first pair that meets", 8192, {{{0, {0, 1000, 3000, 4000}}, {{0, {1500, 2500, 3500, 3600}}}}}, {3500}},
        {"the layer's second pair", 8192, {{{0, {0, 1000, 3000, 4000}}, {{0, {2000, 5000}}}}}, {3000}},
        {"on before the music starts", 4096, {{{-1000, {0, 3000}}, {{0, {0, 10000}}}}}, {0}},
        {"on only past the scene's end", 4096, {{{0, {0, 10000}}, {{0, {4096, 9000}}}}}, {}},
        {"a layer on only past the end", 4096, {{{5000, {0, 1000}}, {{0, {0, 1000}}}}}, {}},
        {"one key, never on", 4096, {{{0, {0, 4096}}, {{0, {100}}}}}, {}},
        {"an empty pair first", 4096, {{{0, {0, 4096}}, {{0, {300, 300, 700, 900}}}}}, {700}},
        {"two effects at one time, one more later", 8192,
         {{{0, {0, 8192}}, {{0, {0, 8192}}, {0, {0, 100}}}}, {{2000, {0, 100}}, {{0, {0, 50}}}}},
         {0, 2000}},
    };
    for (const auto& c : cases) {
        SceneC scene;
        build(scene, c.length, c.layers);
        EXPECT_EQ(first_draw_times(&scene), c.expected) << c.what;
    }
    // A null scene gives an empty list.
    EXPECT_TRUE(first_draw_times(nullptr).empty());
}

// Random layers and effects over a short scene: the times are exactly the
// first frame time at which the loop would draw each effect, found by
// asking the ranges about every tick the way the loop does.
TEST(FirstDrawTimesTest, MatchesTheLoopsOwnTestAtEveryTick)
{
    // The fixed seed repeats the same rounds on each run, so the round number in the trace is
    // enough to find a failing scene again.
    std::mt19937 random(20261217);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Length 0 is included: no tick is then tried and the expected list stays empty.
        const int length = pick(0, 120);
        std::vector<LayerSpecS> layers(static_cast<size_t>(pick(0, 3)));
        auto random_range = [&] {
            RangeSpecS range{pick(-40, 100), {}};
            // Keys are drawn independently, so they may be unsorted, repeated, before the start or
            // odd in number.
            const int keys = pick(0, 5);
            for (int k = 0; k < keys; ++k)
                range.keys.push_back(pick(-50, 150));
            return range;
        };
        for (LayerSpecS& layer : layers) {
            layer.range = random_range();
            layer.effects.resize(static_cast<size_t>(pick(0, 3)));
            for (RangeSpecS& effect : layer.effects)
                effect = random_range();
        }
        SceneC scene;
        build(scene, length, layers);

        std::vector<int> expected;
        for (int l = 0; l < scene.get_layer_count(); ++l) {
            const ActiveRangeC* range = scene.get_layer(l)->get_active_range();
            for (int e = 0; e < scene.get_layer(l)->get_effect_count(); ++e) {
                const ActiveRangeC* effect = scene.get_layer(l)->get_effect(e)->get_active_range();
                // The scene's length itself is excluded, so an effect that first comes on at that
                // tick is not expected.
                for (int t = 0; t < length; ++t) {
                    if (range->is_active(t) && effect->is_active(t - range->get_start())) {
                        expected.push_back(t);
                        // Leaves only the tick loop: an effect adds at most its earliest time, and
                        // the search goes on with the next effect.
                        break;
                    }
                }
            }
        }
        // Layers are not in time order, and std::unique drops only neighbouring duplicates, so
        // sorting has to come first.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(first_draw_times(&scene), expected);
    }
}

}  // namespace
