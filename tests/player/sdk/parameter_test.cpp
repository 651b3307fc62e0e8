/*
 * Tests the single parameter kinds: clamping, keyed values, named values, text limits, copying and
 * saving. The clamp rows each build a parameter and return its constant as a list of floats, so
 * one test body can compare integers, vectors and colours alike. The keyed tests turn on
 * FLAG_ANIMATED first; from then on set_value writes keys into the parameter's controller and
 * get_value reads the track, falling back to the constant when it has no keys. The round trips
 * load saved bytes into a default-made parameter and compare it with the original at the ticks in
 * kTicks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "chunk_fixture.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/text_parameter.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/vector3_parameter.h"
#include "track_builder.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// NaN is not equal even to itself, so a plain comparison would fail the row that expects NaN to be
// kept.
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// One row of the clamp table. The closure creates, changes and reads its own parameter, so rows
// share no state and can run in any order.
struct ClampCase {
    // Also becomes the GoogleTest case name, so it must be unique and made up of letters, digits
    // and underscores.
    const char* name;
    std::function<std::vector<float>()> run;  // the constant value afterwards
    std::vector<float> expected;
};

// The clamp rows leave FLAG_ANIMATED off, so reading at tick 0 gives the constant; the same goes
// for the helpers below.
std::vector<float> int_value(IntParameterC& p)
{
    int v = 0;
    p.get_value(0, v);
    return {static_cast<float>(v)};
}

std::vector<float> float_value(FloatParameterC& p)
{
    float v = 0;
    p.get_value(0, v);
    return {v};
}

std::vector<float> vec2_value(Vector2ParameterC& p)
{
    Vec2fC v;
    p.get_value(0, v);
    return {v.x, v.y};
}

std::vector<float> vec3_value(Vector3ParameterC& p)
{
    Vec3fC v(0, 0, 0);
    p.get_value(0, v);
    return {v.x, v.y, v.z};
}

std::vector<float> color_value(ColorParameterC& p)
{
    ColorC v;
    p.get_value(0, v);
    return {v.r, v.g, v.b, v.a};
}

// In the create calls the third argument is the starting value; where a kind takes bounds, the
// last three are minimum, maximum and increment. Some rows test the clamp made on creation, others
// the one made by set_value.
const ClampCase kClampCases[] = {
    {"int_created_above_max",
     [] {
         Owned<IntParameterC> p(IntParameterC::create(nullptr, "i", 15, 1, 1, false, 0, 10, 1));
         return int_value(*p);
     },
     {10}},
    {"int_created_below_min",
     [] {
         Owned<IntParameterC> p(IntParameterC::create(nullptr, "i", -5, 1, 1, false, 0, 10, 1));
         return int_value(*p);
     },
     {0}},
    {"int_min_equals_max_never_clamps",
     [] {
         // Equal bounds mean no range at all. Were 0 to 0 taken as a range, both 15 and 99 would
         // end as 0.
         Owned<IntParameterC> p(IntParameterC::create(nullptr, "i", 15, 1, 1, false, 0, 0, 1));
         EXPECT_FALSE(p->get_flags() & ParameterI::FLAG_RANGE);
         const int v = 99;
         p->set_value(0, &v);
         return int_value(*p);
     },
     {99}},
    {"int_set_above_max",
     [] {
         // The start value 5 lies inside -3 to 8, so only set_value can have turned 9 into 8.
         Owned<IntParameterC> p(IntParameterC::create(nullptr, "i", 5, 1, 1, false, -3, 8, 1));
         const int v = 9;
         p->set_value(0, &v);
         return int_value(*p);
     },
     {8}},
    {"float_created_above_max",
     [] {
         Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 2.5f, 1, 1, false, 0.0f, 1.0f, 0.1f));
         return float_value(*p);
     },
     {1.0f}},
    {"float_nan_becomes_min",
     [] {
         // NaN fails both a less-than and a greater-than test, so a simple clamp would let it
         // through; with a range it has to end as the minimum, -1.
         Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.5f, 1, 1, false, -1.0f, 1.0f, 0.1f));
         p->set_value(0, &kNaN);
         return float_value(*p);
     },
     {-1.0f}},
    {"float_nan_without_range_stays",
     [] {
         Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.5f, 1, 1, false, 0.0f, 0.0f, 0.1f));
         p->set_value(0, &kNaN);
         return float_value(*p);
     },
     {kNaN}},
    {"vector2_per_component",
     [] {
         // Each component is clamped against its own bounds: 5 becomes 1 and -5 becomes 0.
         const Vec2fC value(5.0f, -5.0f), min(0.0f, 0.0f), max(1.0f, 1.0f);
         Owned<Vector2ParameterC> p(Vector2ParameterC::create(nullptr, "v", &value, 1, 1, false, &min, &max, 0.1f));
         return vec2_value(*p);
     },
     {1.0f, 0.0f}},
    {"vector2_equal_component_pins_value",
     [] {
         // One differing component is enough to give the whole vector a range. Here x may run from
         // 0 to 1, so 0.5 stays, while y has 2 for both bounds and its 7 becomes 2.
         const Vec2fC value(0.0f, 0.0f), min(0.0f, 2.0f), max(1.0f, 2.0f);
         Owned<Vector2ParameterC> p(Vector2ParameterC::create(nullptr, "v", &value, 1, 1, false, &min, &max, 0.1f));
         const Vec2fC set(0.5f, 7.0f);
         p->set_value(0, &set);
         return vec2_value(*p);
     },
     {0.5f, 2.0f}},
    {"vector3_nan_component",
     [] {
         const Vec3fC value(0, 0, 0), min(-1, -1, -1), max(1, 1, 1);
         Owned<Vector3ParameterC> p(Vector3ParameterC::create(nullptr, "v", &value, 1, 1, false, &min, &max, 0.1f));
         // Covers the three outcomes at once: NaN goes to the minimum -1, 3 to the maximum 1, and
         // 0.25 is left alone.
         const Vec3fC set(kNaN, 3.0f, 0.25f);
         p->set_value(0, &set);
         return vec3_value(*p);
     },
     {-1.0f, 1.0f, 0.25f}},
    {"vector3_min_equals_max_never_clamps",
     [] {
         const Vec3fC value(4, 5, 6), zero(0, 0, 0);
         Owned<Vector3ParameterC> p(Vector3ParameterC::create(nullptr, "v", &value, 1, 1, false, &zero, &zero, 0.1f));
         return vec3_value(*p);
     },
     {4.0f, 5.0f, 6.0f}},
    {"colour_always_clamped",
     [] {
         // A colour is held to 0 to 1 per component although FLAG_RANGE is off, so that flag can't
         // be used to tell whether a colour is clamped. The NaN alpha becomes 0.
         const ColorC start(0, 0, 0, 1);
         Owned<ColorParameterC> p(ColorParameterC::create(nullptr, "c", &start, 1, 1, false));
         EXPECT_FALSE(p->get_flags() & ParameterI::FLAG_RANGE);
         const ColorC set(1.5f, -0.2f, 0.5f, kNaN);
         p->set_value(0, &set);
         return color_value(*p);
     },
     {1.0f, 0.0f, 0.5f, 0.0f}},
};

// GoogleTest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class ClampTable : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampTable, ConstantValue)
{
    const ClampCase& c = GetParam();
    const std::vector<float> got = c.run();
    // Stops the test on a size mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(same(got[i], c.expected[i])) << "component " << i << ": " << got[i];
}

INSTANTIATE_TEST_SUITE_P(Parameters, ClampTable, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Parameter, KeyedSetValueAddsThenChangesOneKey)
{
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    AnimControllerC* track = p->get_controller();
    float v = 5.0f;
    // The first call at tick 100 adds a key, the second finds it and replaces its value, and the
    // call at 200 adds another.
    p->set_value(100, &v);
    ASSERT_EQ(track->get_key_count(), 1);
    v = 7.0f;
    p->set_value(100, &v);
    ASSERT_EQ(track->get_key_count(), 1);
    float stored = 0.0f;
    float_key(*track, 0)->get_value(&stored);
    EXPECT_EQ(stored, 7.0f);
    v = 9.0f;
    p->set_value(200, &v);
    ASSERT_EQ(track->get_key_count(), 2);
    // Two smooth keys of tension 0 run linearly.
    float value = 0.0f;
    // Halfway between 7 at tick 100 and 9 at tick 200.
    p->get_value(150, value);
    EXPECT_NEAR(value, 8.0f, 1e-5f);
    // Before the first key the track answers with that key's value, not with the constant.
    p->get_value(0, value);
    EXPECT_EQ(value, 7.0f);
}

// A key changed through its object and not prepared, then another key set
// through the parameter, far from it: the tangents end as a whole
// preparation leaves them, including those that read the changed key.
// Keys at 0, 10, ..., 290 hold 4i mod 11, so keys 8 to 11 hold 10, 3, 7, 0.
// Key 10 at 40: key 9's out tangent (40 - 10) / 2 = 15, key 10's in tangent
// (0 - 3) / 2 = -1.5, and at 95 (halfway) the weights 1/2, 1/2, 1/8, -1/8
// give 1.5 + 20 + 1.875 + 0.1875. Key 10's tension at 0.8 instead: key 9's
// out tangent (7 - 10) / 2 = -1.5, key 10's in tangent 0.2 x -1.5, so
// 1.5 + 3.5 - 0.1875 + 0.0375.
TEST(Parameter, SetValueLeavesTheTangentsAWholePreparationLeaves)
{
    struct Case {
        const char* name;
        // Edits key 10 directly, so the parameter and its controller take no part in the change.
        std::function<void(FloatAnimKeyC&)> change;
        float expected;
    };
    const Case cases[] = {
        {"value", [](FloatAnimKeyC& k) { const float v = 40.0f; k.set_value(&v); }, 23.5625f},
        {"tension", [](FloatAnimKeyC& k) { k.set_tension(0.8f); }, 4.85f},
    };
    for (const Case& c : cases) {
        // Tick 250 already has a key, whose value is changed, while 255 lies between two keys and
        // gets a new one. Both ways of setting a key have to bring the tangents around key 10 up
        // to date.
        for (int set_at : {250, 255}) {
            SCOPED_TRACE(std::string(c.name) + " then a key set at " + std::to_string(set_at));
            Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 0.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
            p->add_flags(ParameterI::FLAG_ANIMATED);
            for (int i = 0; i < 30; ++i) {
                const float v = static_cast<float>((4 * i) % 11);
                p->set_value(10 * i, &v);
            }
            AnimControllerC* track = p->get_controller();
            c.change(*float_key(*track, 10));
            const float three = 3.0f;
            p->set_value(set_at, &three);
            float value = 0.0f;
            // Tick 95 lies between keys 9 and 10, so the result depends on key 9's out tangent and
            // key 10's in tangent, both of which the edit affects.
            p->get_value(95, value);
            EXPECT_NEAR(value, c.expected, 1e-5f);
        }
    }
}

TEST(Parameter, AnimatedWithoutKeysReturnsTheConstant)
{
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 3.0f, 1, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    float value = 0.0f;
    p->get_value(50, value);
    EXPECT_EQ(value, 3.0f);
}

TEST(Parameter, TrackValuesAreClampedOnlyWithARange)
{
    Owned<IntParameterC> p(IntParameterC::create(nullptr, "i", 0, 1, 1, true, 0, 0, 1));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    const int v = 20;
    // A keyed set stores the value as the constant too, which is why the last check reads 20
    // although the parameter was created with 0.
    p->set_value(0, &v);
    // Integer tracks get step keys, which hold their value until the next key, so no fractions
    // arise between keys.
    EXPECT_EQ(p->get_controller()->get_key(0)->get_flags(), AnimKeyC::FLAG_STEP);
    int value = 0;
    p->get_value(10, value);
    EXPECT_EQ(value, 20);
    // Adding a range later does not touch the stored key; its 20 is cut to 10 as it is read.
    p->set_min_max(0, 10);
    p->get_value(10, value);
    EXPECT_EQ(value, 10);
    // The constant stays as it was set; it is not clamped when read.
    p->del_flags(ParameterI::FLAG_ANIMATED);
    p->get_value(10, value);
    EXPECT_EQ(value, 20);
}

TEST(Parameter, IntegerTrackTruncatesTowardsZero)
{
    Owned<IntParameterC> p(IntParameterC::create(nullptr, "i", 0, 1, 1, true, 0, 0, 1));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    // Integer tracks keep floats in their keys, so a fraction can be stored through the key
    // itself.
    AnimKeyC* key = p->get_controller()->add_key(0);
    for (float stored : {2.9f, -2.9f}) {
        static_cast<FloatAnimKeyC*>(key)->set_value(&stored);
        int value = 0;
        p->get_value(0, value);
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2, where rounding down would
        // give -3.
        EXPECT_EQ(value, static_cast<int>(stored));
    }
}

TEST(Parameter, AnimatedColourIsClampedFromTheTrack)
{
    const ColorC start(0, 0, 0, 1);
    Owned<ColorParameterC> p(ColorParameterC::create(nullptr, "c", &start, 1, 1, true));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    AnimKeyC* key = p->get_controller()->add_key(0);
    // Writing to the key bypasses the parameter's own clamp, so the out-of-range values reach the
    // track and have to be cut on reading. A colour key takes four floats.
    const float raw[4] = {2.0f, -1.0f, 0.5f, 1.0f};
    static_cast<FloatAnimKeyC*>(key)->set_value(raw);
    ColorC value;
    p->get_value(0, value);
    EXPECT_EQ(value.r, 1.0f);
    EXPECT_EQ(value.g, 0.0f);
    EXPECT_EQ(value.b, 0.5f);
}

TEST(Parameter, NamedValuesAreKeptInValueOrder)
{
    Owned<IntParameterC> p(IntParameterC::create(nullptr, "mode", 0, 1, 2, false, 0, 3, 1));
    p->add_label(3, "three");
    p->add_label(1, "one");
    p->add_label(2, "two");
    ASSERT_EQ(p->get_label_count(), 3);
    // Added as 3, 1, 2 but kept sorted, so index i holds value i + 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p->get_label_value(i), i + 1);
    // A value that already has a name is renamed, and no second entry is added.
    p->add_label(2, "deux");
    ASSERT_EQ(p->get_label_count(), 3);
    EXPECT_STREQ(p->get_label_name(1), "deux");
    // The argument is a value, not an index: "one" goes and "deux" moves to index 0. Removing
    // index 1 would have taken "deux" instead.
    p->remove_label(1);
    ASSERT_EQ(p->get_label_count(), 2);
    EXPECT_STREQ(p->get_label_name(0), "deux");
    // An index out of range gives an empty string rather than null, so callers can use the result
    // directly.
    EXPECT_STREQ(p->get_label_name(5), "");
    p->clear_labels();
    EXPECT_EQ(p->get_label_count(), 0);
}

TEST(Parameter, PrecisionIncrementAndRange)
{
    Owned<IntParameterC> i(IntParameterC::create(nullptr, "i", 0, 1, 1, false, -2, 6, 1));
    EXPECT_EQ(i->get_precision(), 60);
    // Values below 1 are raised to 1.
    i->set_precision(-5);
    EXPECT_EQ(i->get_precision(), 1);
    // An integer parameter drops the fraction of its increment, so 2.7 becomes 2.
    i->set_increment(2.7f);
    EXPECT_EQ(i->get_increment(), 2.0f);
    float min = 0.0f;
    float max = 0.0f;
    EXPECT_TRUE(i->get_range(&min, &max));
    EXPECT_EQ(min, -2.0f);
    EXPECT_EQ(max, 6.0f);

    Owned<ColorParameterC> c(new ColorParameterC());
    // The increment of a colour is fixed at 1/256; setting it has no effect.
    c->set_increment(5.0f);
    EXPECT_EQ(c->get_increment(), 0.00390625f);
    // Filled with 9, which no colour bound can be, to show that get_range writes all the way to
    // the fourth component.
    float cmin[4] = {9, 9, 9, 9};
    float cmax[4] = {9, 9, 9, 9};
    EXPECT_TRUE(c->get_range(cmin, cmax));
    EXPECT_EQ(cmin[3], 0.0f);
    EXPECT_EQ(cmax[3], 1.0f);

    Owned<TextParameterC> t(new TextParameterC());
    EXPECT_EQ(t->get_increment(), 1.0f);
    float tmin = 9.0f;
    // Text has no range: the call answers false and leaves the caller's 9 as it was.
    EXPECT_FALSE(t->get_range(&tmin, nullptr));
    EXPECT_EQ(tmin, 9.0f);
    EXPECT_EQ(t->get_controller(), nullptr);
}

TEST(Parameter, TextBoundedCopyAlwaysTerminates)
{
    Owned<TextParameterC> p(TextParameterC::create(nullptr, "t", "abcdefghij", 1, 1));
    char buffer[8];
    // Filled with a non-zero byte so that a missing terminator can't go unnoticed. Of the 8 bytes,
    // 7 take characters and the last the terminator; the returned pointer still gives the full
    // text.
    std::memset(buffer, 'x', sizeof(buffer));
    const char* stored = p->get_value(0, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_STREQ(stored, "abcdefghij");
    // Ten characters and the terminator fit exactly, so nothing is cut.
    char exact[11];
    p->get_value(0, exact, sizeof(exact));
    EXPECT_STREQ(exact, "abcdefghij");
    EXPECT_STREQ(p->get_value(0, nullptr, 0), "abcdefghij");
}

TEST(Parameter, TextIsCutTo1024CharactersOnSave)
{
    // The changing letters reveal a shifted or reordered text, which a run of one letter would
    // hide.
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += static_cast<char>('a' + i % 26);
    Owned<TextParameterC> p(TextParameterC::create(nullptr, "t", text.c_str(), 1, 1));
    Owned<TextParameterC> loaded(new TextParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), loaded.get()), CHUNK_OK);
    EXPECT_EQ(std::string(loaded->get_value(0, nullptr, 0)), text.substr(0, 1024));
}

TEST(Parameter, NamesAreCutTo255CharactersOnSave)
{
    const std::string name(300, 'n');
    // The parameter's own name is short; the 300 characters are in the label added next, which
    // comes back with 255.
    Owned<IntParameterC> p(IntParameterC::create(nullptr, "i", 0, 1, 2, false, 0, 3, 1));
    p->add_label(1, name.c_str());
    Owned<IntParameterC> loaded(new IntParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), loaded.get()), CHUNK_OK);
    ASSERT_EQ(loaded->get_label_count(), 1);
    EXPECT_EQ(std::string(loaded->get_label_name(0)), name.substr(0, 255));
}

TEST(Parameter, CopyDuplicatesTheTrack)
{
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "f", 1.0f, 4, 1, true, 0.0f, 0.0f, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    float v = 2.0f;
    p->set_value(10, &v);
    Owned<FloatParameterC> copy(static_cast<FloatParameterC*>(p->duplicate()));
    EXPECT_STREQ(copy->get_name(), "f");
    EXPECT_EQ(copy->get_id(), 4);
    EXPECT_EQ(copy->get_flags(), p->get_flags());
    ASSERT_NE(copy->get_controller(), p->get_controller());
    // Changes the original's key at tick 10 after the copy was made; the copy still reads 2, so
    // the two tracks share no keys.
    v = 6.0f;
    p->set_value(10, &v);
    float value = 0.0f;
    copy->get_value(10, value);
    EXPECT_EQ(value, 2.0f);

    // A snapshot, unlike a duplicate, uses the same controller, and it is destroyed before p
    // because it is declared later.
    Owned<FloatParameterC> snapshot(static_cast<FloatParameterC*>(p->clone()));
    EXPECT_EQ(snapshot->get_controller(), p->get_controller());
}

// Round trips: each kind made with animated keys and every field off its
// default, saved, loaded into a default parameter and compared at several ticks.
const int kTicks[] = {-500, 0, 100, 250, 333, 1000, 5000};

TEST(ParameterRoundTrip, Int)
{
    Owned<IntParameterC> p(IntParameterC::create(nullptr, "count", 3, 7, 2, true, -4, 40, 2));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    p->set_precision(12);
    p->add_label(5, "five");
    p->add_label(-1, "minus one");
    for (auto [t, v] : {std::pair{0, 1}, {100, 30}, {1000, -4}})
        p->set_value(t, &v);
    p->get_controller()->set_end_ort(2);
    Owned<IntParameterC> q(new IntParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), q.get()), CHUNK_OK);
    EXPECT_EQ(q->get_flags(), p->get_flags());
    EXPECT_EQ(q->get_precision(), 12);
    EXPECT_EQ(q->get_min(), -4);
    EXPECT_EQ(q->get_max(), 40);
    EXPECT_EQ(q->get_increment(), 2.0f);
    ASSERT_EQ(q->get_label_count(), 2);
    // The labels come back in value order, -1 before 5, although 5 was added first.
    EXPECT_STREQ(q->get_label_name(0), "minus one");
    EXPECT_EQ(q->get_label_value(1), 5);
    for (int t : kTicks) {
        // Different start values, so two reads that wrote nothing would not pass as equal.
        int a = 0, b = 1;
        p->get_value(t, a);
        q->get_value(t, b);
        EXPECT_EQ(a, b) << "tick " << t;
    }
    // With the flag off, q answers with its constant: -4, the last value set, not the 3 it was
    // created with. So the constant is saved along with the track.
    q->del_flags(ParameterI::FLAG_ANIMATED);
    int constant = 0;
    q->get_value(0, constant);
    EXPECT_EQ(constant, -4);
}

TEST(ParameterRoundTrip, Float)
{
    Owned<FloatParameterC> p(FloatParameterC::create(nullptr, "size", 0.5f, 2, 1, true, -1.0f, 2.0f, 0.05f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    for (auto [t, v] : {std::pair{0, 0.25f}, {100, 1.5f}, {250, -0.5f}, {1000, 1.0f}})
        p->set_value(t, &v);
    // Index 1 is the key at tick 100.
    auto* middle = float_key(*p->get_controller(), 1);
    middle->set_tension(0.3f);
    middle->set_ease_in(0.2f);
    // The key was changed through its own object, so the track has to be prepared again before its
    // values are used.
    p->get_controller()->prepare();
    p->get_controller()->set_start_ort(3);
    Owned<FloatParameterC> q(new FloatParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), q.get()), CHUNK_OK);
    EXPECT_EQ(q->get_increment(), 0.05f);
    EXPECT_EQ(q->get_min(), -1.0f);
    EXPECT_EQ(q->get_max(), 2.0f);
    EXPECT_EQ(q->get_controller()->get_start_ort(), 3);
    for (int t : kTicks) {
        float a = 0, b = 1;
        p->get_value(t, a);
        q->get_value(t, b);
        EXPECT_EQ(a, b) << "tick " << t;
    }
}

TEST(ParameterRoundTrip, Vector2)
{
    const Vec2fC value(1, 2), min(-10, -20), max(10, 20);
    Owned<Vector2ParameterC> p(Vector2ParameterC::create(nullptr, "pos", &value, 3, 1, true, &min, &max, 0.5f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    // All inside the bounds of 10 and 20, so the clamp does not alter what is compared.
    const Vec2fC a(0, 0), b(5, -15), c(-8, 19);
    p->set_value(0, &a);
    p->set_value(250, &b);
    p->set_value(1000, &c);
    Owned<Vector2ParameterC> q(new Vector2ParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), q.get()), CHUNK_OK);
    EXPECT_EQ(*q->get_min(), min);
    EXPECT_EQ(*q->get_max(), max);
    EXPECT_EQ(q->get_increment(), 0.5f);
    for (int t : kTicks) {
        Vec2fC x, y(99, 99);
        p->get_value(t, x);
        q->get_value(t, y);
        EXPECT_EQ(x, y) << "tick " << t;
    }
}

TEST(ParameterRoundTrip, Vector3)
{
    // Equal bounds again mean no range, which is why the 50 and -8 below are kept and why
    // FLAG_RANGE must still be off after loading.
    const Vec3fC value(1, 2, 3), min(0, 0, 0), max(0, 0, 0);
    Owned<Vector3ParameterC> p(Vector3ParameterC::create(nullptr, "axis", &value, 4, 1, true, &min, &max, 0.1f));
    p->add_flags(ParameterI::FLAG_ANIMATED);
    const Vec3fC a(0, 1, 2), b(-3, 4, 50), c(7, -8, 9);
    p->set_value(0, &a);
    p->set_value(100, &b);
    p->set_value(333, &c);
    Owned<Vector3ParameterC> q(new Vector3ParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), q.get()), CHUNK_OK);
    EXPECT_FALSE(q->get_flags() & ParameterI::FLAG_RANGE);
    for (int t : kTicks) {
        Vec3fC x(0, 0, 0), y(99, 99, 99);
        p->get_value(t, x);
        q->get_value(t, y);
        EXPECT_EQ(x, y) << "tick " << t;
    }
}

TEST(ParameterRoundTrip, Colour)
{
    const ColorC value(0.1f, 0.2f, 0.3f, 0.4f);
    Owned<ColorParameterC> p(ColorParameterC::create(nullptr, "tint", &value, 5, 16, true));
    // Loaded before any key exists, so this first pass checks the constant alone; the second pass
    // below covers the track.
    Owned<ColorParameterC> constant(new ColorParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), constant.get()), CHUNK_OK);
    ColorC got;
    constant->get_value(0, got);
    EXPECT_EQ(got.g, 0.2f);
    EXPECT_EQ(got.a, 0.4f);

    p->add_flags(ParameterI::FLAG_ANIMATED);
    const ColorC a(1, 0, 0, 1), b(0, 1, 0, 0.5f);
    p->set_value(0, &a);
    p->set_value(1000, &b);
    Owned<ColorParameterC> q(new ColorParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), q.get()), CHUNK_OK);
    for (int t : kTicks) {
        ColorC x, y(9, 9, 9, 9);
        p->get_value(t, x);
        q->get_value(t, y);
        EXPECT_TRUE(x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a) << "tick " << t;
    }
}

TEST(ParameterRoundTrip, Text)
{
    Owned<TextParameterC> p(TextParameterC::create(nullptr, "caption", "Dusk over Tide", 6, 1));
    // Replaces the whole flag word. Text has no track, so a single read is enough to compare the
    // value.
    p->set_flags(0x1080);
    Owned<TextParameterC> q(new TextParameterC());
    ASSERT_EQ(load_document(save_document(p.get()), q.get()), CHUNK_OK);
    EXPECT_STREQ(q->get_value(0, nullptr, 0), "Dusk over Tide");
    EXPECT_EQ(q->get_flags(), 0x1080);
}

TEST(ParameterChunks, UnknownChunksAreSkippedAndTruncatedValuesFail)
{
    ChunkFixtureC f;
    f.begin(0x9999).i32(1).end();
    // Skipped for its version: had it been read, its single float would have been too short for
    // the value chunk's four.
    f.begin(FloatParameterC::CHUNK_VALUE, 2).f32(9.0f).end();  // unknown version
    f.begin(FloatParameterC::CHUNK_VALUE).f32(4.0f).f32(0.5f).f32(0.0f).f32(0.0f).end();
    Owned<FloatParameterC> p(new FloatParameterC());
    ASSERT_EQ(load_document(f.finish(), p.get()), CHUNK_OK);
    float value = 0.0f;
    p->get_value(0, value);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(p->get_increment(), 0.5f);

    ChunkFixtureC g;
    // The right version but only two of the four floats: a known chunk that ends early makes the
    // load fail, whereas an unknown one is passed over.
    g.begin(FloatParameterC::CHUNK_VALUE).f32(4.0f).f32(0.5f).end();
    Owned<FloatParameterC> q(new FloatParameterC());
    EXPECT_EQ(load_document(g.finish(), q.get()), CHUNK_ERROR);
}

}  // namespace
