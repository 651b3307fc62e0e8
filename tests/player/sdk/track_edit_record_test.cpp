// A track prepares only around the keys an edit reaches and keeps copies of
// its keys beside them, on the word of each key's edit record: whatever was
// edited, and however, it must end as the same keys prepared whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/float_parameter.h"
#include "track_builder.h"

namespace {

float value_at(const AnimControllerC& track, int time)
{
    float v = 0.0f;
    track.get_float(v, time);
    return v;
}

// The track's keys duplicated and prepared whole.
Owned<AnimControllerC> prepared_copy(const AnimControllerC& track)
{
    Owned<AnimControllerC> copy(AnimControllerC::create(track.get_type()));
    copy->copy(&track);
    copy->prepare();
    return copy;
}

// Thirty smooth keys set through the parameter at 0, 10, ..., 290 holding
// (4i) mod 11.
Owned<FloatParameterC> thirty_keys()
{
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    for (int i = 0; i < 30; ++i) {
        const float v = static_cast<float>((4 * i) % 11);
        p->set_value(10 * i, &v);
    }
    return p;
}

// Key 15 moved onto key 16 at 160 and another key set: the two keys at one
// time take the span into their tangents. The last key then moves from 290
// to 590 and a key is set or added far from the tie, which must be prepared
// again for the new span: key 16 (9, after 5 at 160 and before 2 at 170)
// takes its predecessor as 590 earlier, so in = (590/300)(-3/2) = -2.95 and
// out = (10/300)(-3/2) = -0.05 (with the old span -2.9 and -0.1), and at 165
// the value is 5.68125.
TEST(TrackEditRecord, ATieMadeThroughAKeyObjectFollowsTheSpanLaterEdits)
{
    const std::function<void(FloatParameterC&)> last_edits[] = {
        [](FloatParameterC& p) { const float four = 4.0f; p.set_value(50, &four); },
        [](FloatParameterC& p) { p.get_controller()->add_key(55); },
    };
    for (size_t e = 0; e < 2; ++e) {
        SCOPED_TRACE(e == 0 ? "set_value at 50" : "add_key at 55");
        auto p = thirty_keys();
        AnimControllerC* track = p->get_controller();
        track->get_key(15)->set_time(160);
        const float three = 3.0f;
        p->set_value(250, &three);
        track->get_key(29)->set_time(590);
        last_edits[e](*p);
        const auto copy = prepared_copy(*track);
        const int tie = e == 0 ? 16 : 17;
        ASSERT_EQ(track->get_key(tie)->get_time(), 160);
        EXPECT_NEAR(float_key(*copy, tie)->in_tangent_at(0), -2.95f, 1e-5f);
        EXPECT_NEAR(float_key(*copy, tie)->out_tangent_at(0), -0.05f, 1e-5f);
        EXPECT_EQ(float_key(*track, tie)->in_tangent_at(0), float_key(*copy, tie)->in_tangent_at(0));
        EXPECT_EQ(float_key(*track, tie)->out_tangent_at(0), float_key(*copy, tie)->out_tangent_at(0));
        EXPECT_NEAR(value_at(*copy, 165), 5.68125f, 1e-5f);
        EXPECT_EQ(value_at(*track, 165), value_at(*copy, 165));
    }
}

}  // namespace
