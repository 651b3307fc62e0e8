/*
 * Checks keyframe tracks on small hand-made inputs: values between, before and after the keys, the
 * tangents of smooth keys, key insertion and deletion, file-link lookup, and copying, cloning and
 * reloading. Two parameterised tables feed literal cases to one body each, which builds a track,
 * reads it at a time or key, and compares with a number worked out by hand. The other tests build
 * their own tracks and probe edge cases. Tests share only the constant key lists and the static
 * bytes behind the file handles, so they can run in any order.
 */
#include "player/sdk/anim_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "player/sdk/anim_key.h"
#include "player/sdk/color.h"
#include "player/sdk/vec2f.h"
#include "chunk_fixture.h"
#include "track_builder.h"

namespace {

// One row of the evaluation table: build a track from the keys and the two modes, read it at the
// time, expect the value. In the rows, mode 2 repeats and 3 cycles outside the key span, and any
// other number used (0, 1, 7) holds the end key. Each side follows its own mode, so a track can
// repeat before its first key and hold after its last.
struct EvalCase {
    const char* name;
    std::vector<KeySpec> keys;
    int start_mode;
    int end_mode;
    int time;
    float expected;
};

// These lists must stay above kEvalCases: its rows copy them during dynamic initialisation, which
// runs in order of definition within a file, so a list defined later would be copied before it was
// built.
const std::vector<KeySpec> kLinear = {linear_key(0, 0.0f), linear_key(100, 10.0f)};
// Ease 0.5 leaving the first key and none entering the second: the peak speed is 1 / (1 - 0.5 / 2)
// = 4/3. At u = 0.25 the value is still accelerating, 4/3 x 0.25 x 0.25 / (2 x 0.5) = 1/12; at u =
// 0.75 it runs evenly, 4/3 x (0.75 - 0.25) = 2/3.
const std::vector<KeySpec> kEaseOutHalf = {{0, {0.0f}, AnimKeyC::FLAG_LINEAR, 0.0f, 0.5f},
                                           {100, {1.0f}, AnimKeyC::FLAG_LINEAR}};
const std::vector<KeySpec> kEasesAboveOne = {{0, {0.0f}, AnimKeyC::FLAG_LINEAR, 0.0f, 0.8f},
                                             {100, {1.0f}, AnimKeyC::FLAG_LINEAR, 0.8f, 0.0f}};
// With two smooth keys and no tension both tangents equal the difference, 10, and the cubic
// becomes the straight line: 2.5 at time 25.
const std::vector<KeySpec> kSmoothPair = {smooth_key(0, 0.0f), smooth_key(100, 10.0f)};
// Tension 0.5 halves both tangents to 5. At u = 0.25 the cubic gives 0.15625 x 10 + 0.140625 x 5 -
// 0.046875 x 5 = 2.03125.
const std::vector<KeySpec> kSmoothPairTension = {smooth_key(0, 0.0f, 0.5f), smooth_key(100, 10.0f, 0.5f)};
// Uneven spacing on purpose. At the middle of the first span the cubic is 5 + (25/3 - 40/3) / 8 =
// 4.375, and of the second 25 + (80/3 - 95/3) / 8 = 24.375, with the tangents that the tests below
// check.
const std::vector<KeySpec> kSmoothThree = {smooth_key(0, 0.0f), smooth_key(100, 10.0f), smooth_key(300, 40.0f)};
// One smooth key is enough to make the segment a cubic, so its middle is 5.9375 and not the 5 of a
// line.
const std::vector<KeySpec> kLinearIntoSmooth = {linear_key(0, 0.0f), smooth_key(100, 10.0f)};

// Expected values worked out by hand from the interpolation rules.
const EvalCase kEvalCases[] = {
    {"linear_middle", kLinear, 1, 1, 50, 5.0f},
    {"linear_before_holds_first", kLinear, 1, 1, -20, 0.0f},
    {"linear_after_holds_last", kLinear, 1, 1, 150, 10.0f},
    {"linear_at_last_holds", kLinear, 1, 1, 100, 10.0f},
    {"unknown_mode_holds_after", kLinear, 0, 7, 150, 10.0f},
    {"unknown_mode_holds_before", kLinear, 0, 7, -20, 0.0f},
    {"repeat_after", kLinear, 2, 2, 150, 5.0f},
    {"repeat_before", kLinear, 2, 2, -20, 8.0f},
    {"repeat_at_last_wraps_to_first", kLinear, 2, 2, 100, 0.0f},
    {"repeat_before_whole_spans", kLinear, 2, 2, -100, 10.0f},
    {"repeat_far_after", kLinear, 2, 2, 1030, 3.0f},
    {"cycle_after", kLinear, 3, 3, 150, 5.0f},
    {"cycle_before", kLinear, 3, 3, -20, 8.0f},
    {"repeat_start_only_holds_end", kLinear, 2, 1, 150, 10.0f},
    {"repeat_end_only_holds_start", kLinear, 1, 2, -20, 0.0f},
    {"step_before_next", {step_key(0, 0.0f), linear_key(100, 10.0f)}, 1, 1, 99, 0.0f},
    {"step_at_next", {step_key(0, 0.0f), linear_key(100, 10.0f)}, 1, 1, 100, 10.0f},
    {"linear_into_step_key", {linear_key(0, 0.0f), step_key(100, 10.0f)}, 1, 1, 50, 5.0f},
    {"ease_out_start", kEaseOutHalf, 1, 1, 25, 1.0f / 12.0f},
    {"ease_out_middle", kEaseOutHalf, 1, 1, 75, 2.0f / 3.0f},
    {"eases_above_one_start", kEasesAboveOne, 1, 1, 25, 0.125f},
    {"eases_above_one_middle", kEasesAboveOne, 1, 1, 50, 0.5f},
    {"eases_above_one_end", kEasesAboveOne, 1, 1, 75, 0.875f},
    {"smooth_pair_tension_0_is_linear", kSmoothPair, 1, 1, 25, 2.5f},
    {"smooth_pair_tension_0_middle", kSmoothPair, 1, 1, 50, 5.0f},
    {"smooth_pair_tension_half", kSmoothPairTension, 1, 1, 25, 2.03125f},
    {"smooth_three_first_span", kSmoothThree, 1, 1, 50, 4.375f},
    {"smooth_three_second_span", kSmoothThree, 1, 1, 200, 24.375f},
    {"linear_into_smooth", kLinearIntoSmooth, 1, 1, 50, 5.9375f},
    {"single_key_anywhere", {linear_key(40, 7.0f)}, 2, 2, -1000, 7.0f},
    {"no_keys", {}, 1, 1, 10, 0.0f},
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// EvalCase; without it a failure prints the raw bytes of the row.
void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.name; }

class EvaluationTable : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvaluationTable, ValueAtTime)
{
    const EvalCase& c = GetParam();
    auto track = make_track(AnimControllerC::TYPE_FLOAT, c.keys, c.start_mode, c.end_mode);
    // A start value that no row expects, so a read that leaves its output untouched fails. The row
    // without keys relies on this: an empty track has to write 0.
    float value = -999.0f;
    track->get_float(value, c.time);
    EXPECT_NEAR(value, c.expected, 1e-5f);
}

// The row name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tracks, EvaluationTable, ::testing::ValuesIn(kEvalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row: tension, continuity and bias of the middle key, and its expected incoming and outgoing
// tangents. The differences to the neighbours are 10 and 30. Plain averages them to 20, then
// scales by each side's share of the time, 2 x 100/300 in and 2 x 200/300 out, giving 40/3 and
// 80/3.
struct TangentCase {
    const char* name;
    float tension, continuity, bias;
    float in, out;
};

// Middle key of (0, 0), (100, 10), (300, 40): uneven spacing, so the time
// adjustment and each of tension, continuity and bias show.
const TangentCase kTangentCases[] = {
    {"plain", 0.0f, 0.0f, 0.0f, 40.0f / 3.0f, 80.0f / 3.0f},
    {"continuity", 0.0f, 0.5f, 0.0f, 125.0f / 6.0f, 17.5f},
    {"bias", 0.0f, 0.0f, 0.5f, 10.0f, 20.0f},
    {"tension", 0.5f, 0.0f, 0.0f, 20.0f / 3.0f, 40.0f / 3.0f},
};

void PrintTo(const TangentCase& c, std::ostream* os) { *os << c.name; }

class TangentTable : public ::testing::TestWithParam<TangentCase> {};

// Continuity also pulls the time scaling towards 1. At 0.5 the incoming weights give 0.25 x 10 +
// 0.75 x 30 = 25, and the factor 2/3 moves halfway to 1, to 5/6: 125/6. Outgoing is 15 x 7/6 =
// 17.5. Bias 0.5 weights the differences 0.75 and 0.25 on both sides, 15 before scaling, hence 10
// and 20.
TEST_P(TangentTable, MiddleKeyTangents)
{
    const TangentCase& c = GetParam();
    auto track = make_track(AnimControllerC::TYPE_FLOAT,
                            {smooth_key(0, 0.0f), smooth_key(100, 10.0f, c.tension, c.continuity, c.bias),
                             smooth_key(300, 40.0f)});
    float in = 0.0f;
    float out = 0.0f;
    float_key(*track, 1)->get_in_tangent(&in);
    float_key(*track, 1)->get_out_tangent(&out);
    EXPECT_NEAR(in, c.in, 1e-4f);
    EXPECT_NEAR(out, c.out, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Tracks, TangentTable, ::testing::ValuesIn(kTangentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An end key has one neighbour, so its tangent derives from the neighbour's finished tangent: the
// middle key has to be computed first. Here the first key gets 25/3 and the last 95/3.
TEST(AnimController, EndKeysOfThreeSmoothKeysFollowTheStartAndEndRules)
{
    auto track = make_track(AnimControllerC::TYPE_FLOAT, kSmoothThree);
    float out0 = 0.0f;
    float in2 = 0.0f;
    float_key(*track, 0)->get_out_tangent(&out0);
    float_key(*track, 2)->get_in_tangent(&in2);
    // (1 - T) / 2 x (3 x (next - this) - the neighbour's tangent)
    EXPECT_NEAR(out0, 0.5f * (30.0f - 40.0f / 3.0f), 1e-4f);
    EXPECT_NEAR(in2, 0.5f * (90.0f - 80.0f / 3.0f), 1e-4f);
}

TEST(AnimController, CycleModesMakeTheEndKeysTangentsCyclic)
{
    const std::vector<KeySpec> keys = {smooth_key(0, 0.0f), smooth_key(100, 10.0f), smooth_key(200, 30.0f),
                                       smooth_key(300, 0.0f)};
    float in_last = 0.0f;
    float out_last = 0.0f;
    // Held ends use the end-key rule: key 2 has outgoing tangent (20 - 30) / 2 = -5, so the last
    // key gets (3 x -30 + 5) / 2 = -42.5.
    auto held = make_track(AnimControllerC::TYPE_FLOAT, keys, 1, 1);
    float_key(*held, 3)->get_in_tangent(&in_last);
    EXPECT_NEAR(in_last, -42.5f, 1e-4f);

    // Cycling gives the last key neighbours on both sides: the differences are 0 - 30 and 10 - 0,
    // their average is -10, and the equal distances of 100 leave it unscaled.
    auto cyclic = make_track(AnimControllerC::TYPE_FLOAT, keys, 3, 3);
    float_key(*cyclic, 3)->get_in_tangent(&in_last);
    float_key(*cyclic, 3)->get_out_tangent(&out_last);
    // Neighbours key 2 (200) and key 1 moved one span on (400).
    EXPECT_NEAR(in_last, -10.0f, 1e-4f);
    EXPECT_NEAR(out_last, -10.0f, 1e-4f);
    // The same average of -10, but the neighbours now lie 100 before and 400 after, so the scaling
    // is 2 x 100/500 in and 2 x 400/500 out: -4 and -16.
    float in_first = 0.0f;
    float out_first = 0.0f;
    float_key(*cyclic, 0)->get_in_tangent(&in_first);
    float_key(*cyclic, 0)->get_out_tangent(&out_first);
    // Neighbours key 2 moved one span back (-100) and key 1, which the rule
    // also moves one span on because it lies before key 2 (400).
    EXPECT_NEAR(in_first, -4.0f, 1e-4f);
    EXPECT_NEAR(out_first, -16.0f, 1e-4f);
}

// Keys at one time make the distances in the tangent scaling zero, and a division by them would
// give NaN or infinity that spreads into every value read from the segment. The lists put the
// coincidence everywhere, at the start, at the end, and in a bare pair.
TEST(AnimController, CoincidentKeyTimesGiveFiniteTangents)
{
    const std::vector<std::vector<KeySpec>> tracks = {
        {smooth_key(50, 1.0f), smooth_key(50, 2.0f), smooth_key(50, 4.0f)},
        {smooth_key(0, 1.0f), smooth_key(0, 2.0f), smooth_key(100, 4.0f)},
        {smooth_key(0, 1.0f), smooth_key(100, 2.0f), smooth_key(100, 4.0f)},
        {smooth_key(7, 1.0f), smooth_key(7, 3.0f)},
    };
    // Holding and cycling take different tangent rules at the end keys, and cycling also shifts
    // neighbours by the span, which is 0 in the first and last lists.
    for (int start_mode : {1, 3}) {
        for (const auto& keys : tracks) {
            auto track = make_track(AnimControllerC::TYPE_FLOAT, keys, start_mode, start_mode);
            for (int i = 0; i < track->get_key_count(); ++i) {
                float in = 0.0f;
                float out = 0.0f;
                float_key(*track, i)->get_in_tangent(&in);
                float_key(*track, i)->get_out_tangent(&out);
                EXPECT_TRUE(std::isfinite(in) && std::isfinite(out))
                    << "key " << i << " of a track with key 0 at " << keys[0].time << ", mode " << start_mode;
            }
            for (int t : {-10, 0, 7, 50, 60, 100, 200}) {
                float value = 0.0f;
                track->get_float(value, t);
                EXPECT_TRUE(std::isfinite(value)) << "time " << t;
            }
        }
    }
}

// Wrapping a time takes a remainder by the span, and here the span is 0. The track holds instead:
// the first key's value before the shared time, the last key's after it.
TEST(AnimController, RepeatingModesWithZeroSpanHoldTheEndKeys)
{
    auto track = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(50, 1.0f), linear_key(50, 2.0f)}, 2, 3);
    float value = 0.0f;
    track->get_float(value, 0);
    EXPECT_EQ(value, 1.0f);
    track->get_float(value, 500);
    EXPECT_EQ(value, 2.0f);
}

// An integer track gives new keys the step flag, so values never blend. Conversion drops the
// fraction towards zero, so -2.9 reads as -2, where rounding down would give -3.
TEST(AnimController, IntegerTrackAddsStepKeysAndTruncates)
{
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_INT));
    track->add_key(0);
    EXPECT_EQ(track->get_key(0)->get_flags(), AnimKeyC::FLAG_STEP);
    const float positive = 2.9f;
    float_key(*track, 0)->set_value(&positive);
    int value = 0;
    track->get_int(value, 10);
    EXPECT_EQ(value, 2);
    const float negative = -2.9f;
    float_key(*track, 0)->set_value(&negative);
    track->get_int(value, 10);
    EXPECT_EQ(value, -2);
}

TEST(AnimController, ValuesBeyondTheIntRangeStickToItsEnds)
{
    // Converting a float outside the range of int, or NaN, is undefined in C++, so the track has
    // to clamp first: 1e20 becomes the largest int and NaN becomes 0.
    auto track = make_track(AnimControllerC::TYPE_INT, {{0, {1e20f}, AnimKeyC::FLAG_STEP}});
    int value = 0;
    track->get_int(value, 0);
    EXPECT_EQ(value, std::numeric_limits<int>::max());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float_key(*track, 0)->set_value(&nan);
    track->get_int(value, 0);
    EXPECT_EQ(value, 0);

    // Extreme key times and offsets from a document.
    Owned<AnimControllerC> files(AnimControllerC::create(AnimControllerC::TYPE_FILE));
    auto* key = static_cast<FileAnimKeyC*>(files->add_key(std::numeric_limits<int>::max()));
    key->set_time_offset(std::numeric_limits<int>::min());
    key->set_time_scale(1e30f);
    FileHandleC* file = nullptr;
    int local = 0;
    files->get_step_value(file, local, std::numeric_limits<int>::min());
    EXPECT_EQ(local, std::numeric_limits<int>::min());
    key->set_time_scale(1.0f);
    // The exact sum is -6442450943, which clamps to the smallest int. Wrapped 32-bit arithmetic
    // would give -2147483647, only one away, so the comparison must stay exact.
    files->get_step_value(file, local, std::numeric_limits<int>::min());
    // min + min - max, computed without wrapping.
    EXPECT_EQ(local, std::numeric_limits<int>::min());
}

TEST(AnimController, AddKeyTakesTheTrackValueAndSortsIn)
{
    auto track = make_track(AnimControllerC::TYPE_VECTOR2,
                            {{0, {0.0f, 10.0f}}, {100, {10.0f, 30.0f}}});
    // The new key starts with the value the track already had at that time, here the middle of
    // both components, 5 and 20. The returned pointer is the key inside the track, already at its
    // sorted index.
    AnimKeyC* added = track->add_key(50);
    ASSERT_EQ(track->get_key_count(), 3);
    EXPECT_EQ(track->get_key(1), added);
    EXPECT_EQ(added->get_time(), 50);
    EXPECT_EQ(added->get_flags(), AnimKeyC::FLAG_SMOOTH);
    float values[2] = {};
    float_key(*track, 1)->get_value(values);
    EXPECT_FLOAT_EQ(values[0], 5.0f);
    EXPECT_FLOAT_EQ(values[1], 20.0f);
}

TEST(AnimController, TypedReadsNeverWritePastTheirOutput)
{
    // A colour track read as two floats and as one float.
    auto track = make_track(AnimControllerC::TYPE_COLOR, {{0, {0.1f, 0.2f, 0.3f, 0.4f}}});
    // The float directly behind the vector is a guard: a read that wrote all four colour
    // components would overwrite it.
    struct Guarded {
        Vec2fC value;
        float after = 123.0f;
    } guarded;
    track->get_vector2(&guarded.value, 0);
    EXPECT_FLOAT_EQ(guarded.value.y, 0.2f);
    EXPECT_EQ(guarded.after, 123.0f);
    // The fifth element is the guard here, since a colour fills four.
    float values[5] = {9, 9, 9, 9, 9};
    track->get_values(values, 0);
    EXPECT_FLOAT_EQ(values[3], 0.4f);
    EXPECT_EQ(values[4], 9.0f);
    ColorC colour;
    EXPECT_EQ(track->get_color(&colour, 0), &colour);
    EXPECT_FLOAT_EQ(colour.a, 0.4f);
}

TEST(AnimController, FirstAndLastTimes)
{
    Owned<AnimControllerC> empty(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    EXPECT_EQ(empty->get_first_time(), 0);
    EXPECT_EQ(empty->get_last_time(), 0);
    // The keys are given latest first, so the first and last times come out right only if the
    // track keeps them sorted.
    auto track = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(300, 0.0f), linear_key(-40, 1.0f)});
    EXPECT_EQ(track->get_first_time(), -40);
    EXPECT_EQ(track->get_last_time(), 300);
}

TEST(AnimController, SetTypeSetsTheComponentCountOfKnownTypes)
{
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_NONE));
    // Indexed by the type number.
    const int expected[] = {0, 1, 1, 2, 3, 4, 0};
    for (int type = 0; type <= 6; ++type) {
        track->set_type(type);
        EXPECT_EQ(track->get_component_count(), expected[type]) << "type " << type;
    }
    track->set_type(AnimControllerC::TYPE_VECTOR3);
    // An unknown type is stored but leaves the component count of the type before it, here 3.
    track->set_type(42);
    EXPECT_EQ(track->get_type(), 42);
    EXPECT_EQ(track->get_component_count(), 3);
}

TEST(AnimController, FindAndDeleteKeys)
{
    auto track = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, 0.0f), linear_key(10, 1.0f)});
    EXPECT_EQ(track->find_key(10), track->get_key(1));
    EXPECT_EQ(track->find_key(5), nullptr);
    EXPECT_EQ(track->get_key(2), nullptr);
    EXPECT_EQ(track->get_key(-1), nullptr);
    // Deletion takes an index, while find_key takes a time: 5 is past the two keys here. Deleting
    // index 0 then moves the key at time 10 down to it.
    track->del_key(5);  // outside: ignored
    track->del_key(0);
    ASSERT_EQ(track->get_key_count(), 1);
    EXPECT_EQ(track->get_key(0)->get_time(), 10);
}

// File-link tracks: the keys hold handles the tests only compare.
FileHandleC* handle(int n)
{
    // Static, so the same n gives the same address on every call and different n differ. n must be
    // 0 to 3.
    static char storage[4];
    return reinterpret_cast<FileHandleC*>(&storage[n]);
}

// Two files switching at time 1000, the second at double speed. The second key's file is set
// explicitly because a new file key starts with the file in effect at its time, which would be the
// first one.
Owned<AnimControllerC> file_track(int start_mode = 1, int end_mode = 1)
{
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_FILE));
    track->set_start_ort(start_mode);
    track->set_end_ort(end_mode);
    auto* a = static_cast<FileAnimKeyC*>(track->add_key(0));
    a->set_file(handle(0));
    auto* b = static_cast<FileAnimKeyC*>(track->add_key(1000));
    b->set_file(handle(1));
    b->set_time_scale(2.0f);
    return track;
}

TEST(AnimController, StepValueSwitchesFilesAtKeyTimes)
{
    auto track = file_track();
    FileHandleC* file = nullptr;
    int local = -1;
    track->get_step_value(file, local, 999);
    EXPECT_EQ(file, handle(0));
    EXPECT_EQ(local, 999);
    // Before the first key its file still applies, and the local time simply goes negative.
    track->get_step_value(file, local, -5);
    EXPECT_EQ(file, handle(0));
    EXPECT_EQ(local, -5);
    // scale 2 x (1100 + 0 - 1000)
    track->get_step_value(file, local, 1100);
    EXPECT_EQ(file, handle(1));
    EXPECT_EQ(local, 200);
}

TEST(AnimController, StepValueRepeatsTheKeySpan)
{
    auto track = file_track(2, 2);
    FileHandleC* file = nullptr;
    int local = -1;
    // The time is wrapped into the span of 1000 before the key is chosen, so 1500 becomes 500 and
    // -100 becomes 900, both in the first key's file, and the local time counts from the wrapped
    // time.
    track->get_step_value(file, local, 1500);
    EXPECT_EQ(file, handle(0));
    EXPECT_EQ(local, 500);
    track->get_step_value(file, local, -100);
    EXPECT_EQ(file, handle(0));
    EXPECT_EQ(local, 900);
}

TEST(AnimController, StepValueOfAnEmptyTrack)
{
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_FILE));
    // Both outputs start with other values, so the test shows that an empty track clears them and
    // leaves nothing stale.
    FileHandleC* file = handle(0);
    int local = 7;
    track->get_step_value(file, local, 10);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(local, 0);
}

TEST(AnimController, FileKeysTakeFileAndScaleOfTheKeyInEffect)
{
    auto track = file_track();
    // At 1500 the key at 1000 is in effect, so its file and scale carry over. In an empty track
    // there is nothing to take from, and the key gets no file and scale 1.
    auto* key = dynamic_cast<FileAnimKeyC*>(track->add_key(1500));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->get_flags(), AnimKeyC::FLAG_FILE);
    EXPECT_EQ(key->get_file(), handle(1));
    EXPECT_EQ(key->get_time_scale(), 2.0f);
    EXPECT_EQ(key->get_time_offset(), 0);
    Owned<AnimControllerC> empty(AnimControllerC::create(AnimControllerC::TYPE_FILE));
    auto* first = dynamic_cast<FileAnimKeyC*>(empty->add_key(5));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_file(), nullptr);
    EXPECT_EQ(first->get_time_scale(), 1.0f);
}

TEST(AnimController, CopyDuplicatesKeysAndRestoreSharesThem)
{
    auto track = make_track(AnimControllerC::TYPE_FLOAT, kSmoothThree, 2, 3);
    Owned<AnimControllerC> copy(track->create());
    copy->copy(track.get());
    EXPECT_EQ(copy->get_start_ort(), 2);
    EXPECT_EQ(copy->get_end_ort(), 3);
    EXPECT_EQ(copy->get_component_count(), 1);
    ASSERT_EQ(copy->get_key_count(), 3);
    EXPECT_NE(copy->get_key(1), track->get_key(1));
    for (int t : {-50, 50, 200, 350}) {
        float copied = 0.0f;
        // The two start values differ, so the comparison also fails if neither read writes its
        // output.
        float original = 1.0f;
        copy->get_float(copied, t);
        track->get_float(original, t);
        EXPECT_EQ(copied, original) << "time " << t;
    }

    {
        // Unlike a copy, a clone holds the same key objects and names the track it came from. The
        // inner block destroys it before the checks below, which would find the live track's keys
        // gone if the snapshot had taken them with it.
        Owned<AnimControllerC> snapshot(static_cast<AnimControllerC*>(track->clone()));
        EXPECT_EQ(snapshot->get_source(), track.get());
        EXPECT_EQ(snapshot->get_key(1), track->get_key(1));
    }
    // Destroying the snapshot left the live keys alone.
    ASSERT_EQ(track->get_key_count(), 3);
    float value = 0.0f;
    track->get_float(value, 100);
    EXPECT_EQ(value, 10.0f);
}

// A segment's kind by its two keys' flags, step over linear over smooth,
// whatever other bits they carry: from 0 to 10 over 100 ticks, at 25 a step
// holds 0, a line gives 2.5, and the cubic (tangents 0 for keys without the
// smooth bit) neither. In the key objects' form and in a loaded track's
// packed form alike.
TEST(AnimController, ASegmentIsStepThenLinearThenSmoothWhateverOtherBitsItsKeysCarry)
{
    constexpr int STEP = AnimKeyC::FLAG_STEP, LINEAR = AnimKeyC::FLAG_LINEAR, SMOOTH = AnimKeyC::FLAG_SMOOTH;
    enum Kind { HOLDS, STRAIGHT, CUBIC };
    // Only the first key's step bit holds a segment; on the second key it counts like linear, so a
    // linear key followed by a step key is straight. With no smooth bit at all the tangents are 0
    // and the cubic gives 0.15625 x 10 = 1.5625 at time 25.
    const struct {
        int first, second;
        Kind kind;
    } cases[] = {
        {STEP | LINEAR, LINEAR, HOLDS},   {STEP | SMOOTH, SMOOTH, HOLDS},     {STEP | LINEAR | SMOOTH, 0, HOLDS},
        {LINEAR | SMOOTH, LINEAR, STRAIGHT}, {LINEAR, STEP | SMOOTH, STRAIGHT}, {LINEAR, STEP, STRAIGHT},
        {LINEAR, SMOOTH, CUBIC},          {LINEAR, 0, CUBIC},                {SMOOTH, LINEAR, CUBIC},
        {0, LINEAR, CUBIC},               {0, 0, CUBIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        const auto track = make_track(AnimControllerC::TYPE_FLOAT,
                                      {{0, {0.0f}, c.first}, {100, {10.0f}, c.second}, {200, {10.0f}, c.second}});
        Owned<AnimControllerC> loaded(new AnimControllerC());
        // Stops the test on a failed load, since reading an unloaded track would say nothing about
        // the packed form.
        ASSERT_EQ(load_document(save_document(track.get()), loaded.get()), CHUNK_OK);
        for (const AnimControllerC* form : {track.get(), loaded.get()}) {
            float v = -1.0f;
            form->get_float(v, 25);
            if (c.kind == HOLDS)
                EXPECT_EQ(v, 0.0f);
            else if (c.kind == STRAIGHT)
                EXPECT_FLOAT_EQ(v, 2.5f);
            else
                EXPECT_TRUE(v != 0.0f && std::fabs(v - 2.5f) > 0.01f) << v;
        }
    }
}

}  // namespace
