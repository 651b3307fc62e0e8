// Keys a caller moved out of order through their objects: adding a key and
// loading keys into the track sort them all, and setting a value at a time
// sets the first key at that time instead of adding a second.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chunk_fixture.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/float_parameter.h"
#include "track_builder.h"

namespace {

std::vector<int> times_of(const AnimControllerC& track)
{
    std::vector<int> times;
    for (int i = 0; i < track.get_key_count(); ++i)
        times.push_back(track.get_key(i)->get_time());
    return times;
}

// A float parameter over linear keys at 0, 10, 20 and 30 holding 0 to 3.
Owned<FloatParameterC> four_linear_keys()
{
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    for (int i = 0; i < 4; ++i) {
        const float v = static_cast<float>(i);
        p->set_value(10 * i, &v);
        p->get_controller()->get_key(i)->set_flags(AnimKeyC::FLAG_LINEAR);
    }
    p->get_controller()->prepare();
    return p;
}

// The chunk of a linear value key at `time` holding `value`: version 2, one
// component, the value, time, flags 2, then ease in and out, tension,
// continuity and bias, all 0.
std::vector<uint8_t> value_key_chunk(int time, float value)
{
    ChunkFixtureC f;
    f.begin(AnimControllerC::CHUNK_FLOAT_KEY).u8(2).u8(1).f32(value).i32(time).u8(2);
    for (int i = 0; i < 5; ++i)
        f.f32(0.0f);
    f.end();
    return f.finish();
}

TEST(TrackKeyOrder, AddingLoadingAndSettingFollowTheKeysAsTheyAre)
{
    struct Case {
        std::string name;
        int moved_key;
        int moved_to;
        std::function<void(FloatParameterC&)> edit;
        std::vector<int> times;  // afterwards
        int at;                  // a time, and the value there
        float value;
    };
    const Case cases[] = {
        // 0 20 25 30 40: at 22, between 2 at 20 and 1 at 25.
        {"add_key", 1, 25, [](FloatParameterC& p) { p.get_controller()->add_key(40); }, {0, 20, 25, 30, 40}, 22,
         1.6f},
        {"load",
         1,
         25,
         [](FloatParameterC& p) { ASSERT_EQ(load_document(value_key_chunk(40, 4.0f), p.get_controller()), CHUNK_OK); },
         {0, 20, 25, 30, 40},
         22,
         1.6f},
        // Key 3 at 5 is the first key at 5: it takes 9, and no key is added;
        // from 5, the last key's time, on, the last key holds.
        {"set_value", 3, 5, [](FloatParameterC& p) { const float nine = 9.0f; p.set_value(5, &nine); },
         {0, 10, 20, 5}, 20, 9.0f},
        // The same after another value set, which copies the keys' times
        // again, out of order.
        {"set_value after another", 3, 5,
         [](FloatParameterC& p) {
             const float two = 2.0f;
             const float nine = 9.0f;
             p.set_value(20, &two);
             p.set_value(5, &nine);
         },
         {0, 10, 20, 5}, 20, 9.0f},
        // After another value set, a key found at 20, then key 1 moved to
        // 3: the value set at 3 finds it at its new time, and no key is
        // added. At 2, two thirds from 0 at 0 to 9 at 3.
        {"set_value after a find and another key moved", 3, 5,
         [](FloatParameterC& p) {
             const float two = 2.0f;
             const float nine = 9.0f;
             p.set_value(20, &two);
             ASSERT_EQ(p.get_controller()->find_key(20), p.get_controller()->get_key(2));
             p.get_controller()->get_key(1)->set_time(3);
             p.set_value(3, &nine);
         },
         {0, 3, 20, 5}, 2, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = four_linear_keys();
        AnimControllerC* track = p->get_controller();
        track->get_key(c.moved_key)->set_time(c.moved_to);
        c.edit(*p);
        EXPECT_EQ(times_of(*track), c.times);
        float v = 0.0f;
        track->get_float(v, c.at);
        EXPECT_FLOAT_EQ(v, c.value);
    }
}

}  // namespace
