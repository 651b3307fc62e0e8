/*
 * Checks the parameter groups of the extended image effect one by one, then the effect that
 * combines them, with fakes in place of images and map files. Most group tests set parameters by
 * numeric id, call read_state to take a snapshot of them and look at the state or the evaluated
 * copies. Effect tests go through do_frame, which fills the list of copies and the bounding box
 * that hit_test and the assertions then use. Later tests save and load chunk documents, including
 * damaged ones, and finish with cloning, copying and restoring. Random draws come from one shared
 * generator, so a test that depends on them has to seed it first.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>

#include "player/sdk/active_range.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/extimage/blur_param_group.h"
#include "plugins/extimage/border_param_group.h"
#include "plugins/extimage/ext_image_effect.h"
#include "plugins/extimage/image_attributes_param_group.h"
#include "plugins/extimage/render_state_param_group.h"
#include "engine/math/tsg_random.h"
#include "tests/player/sdk/chunk_fixture.h"
#include "tests/plugins/extimage/ext_image_fakes.h"
#include "tests/player/sdk/ownership_table.h"

namespace {

// Writes an integer parameter at time 0. The cast yields null both for an unknown id and for a
// parameter of another type, and the id is printed in either case. ASSERT_NE only leaves this
// helper, so the calling test runs on with the value unset; look at the first failure reported.
void set_int(ParamGroupI* group, int id, int value)
{
    auto* param = dynamic_cast<IntParameterC*>(group->get_param(id));
    ASSERT_NE(param, nullptr) << id;
    param->set_value(0, &value);
}

void set_float(ParamGroupI* group, int id, float value)
{
    auto* param = dynamic_cast<FloatParameterC*>(group->get_param(id));
    ASSERT_NE(param, nullptr) << id;
    param->set_value(0, &value);
}

// Takes the vector by value so that a temporary such as Vec2fC(1, 2) has an address to hand to
// set_value during the call.
void set_vec(ParamGroupI* group, int id, Vec2fC value)
{
    auto* param = dynamic_cast<Vector2ParameterC*>(group->get_param(id));
    ASSERT_NE(param, nullptr) << id;
    param->set_value(0, &value);
}

// Compares with a tolerance because the points have been through float matrices, where a rotation
// by 90 degrees does not give exact integers.
void expect_point(const Vec2fC& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
}

// Block enable ids: Time 1, then every block 7 further on.
constexpr int TIME_ON = 1, ROT_ON = 7, MOVEX_ON = 14;

}  // namespace

// Pins exact values, since the random curve test further down works out its expected time from the
// first draw after seed 0. A different generator would change how random trails look as well as
// break that test.
TEST(SharedRandom, FollowsTheLinearCongruentialSequence)
{
    TsgSrand(0);
    EXPECT_EQ(TsgRand(), 38);
    EXPECT_EQ(TsgRand(), 7719);
    TsgSrand(1);
    EXPECT_EQ(TsgRand(), 41);
}

// With the master switch at its default, eval_copy must succeed yet leave the transform, colour
// and time it was handed as they were. The odd inputs 0.5 and 77 make any write visible.
TEST(BlurGroup, DisabledGivesOneUntouchedCopy)
{
    BlurParamGroupC blur(nullptr, 0);
    blur.read_state(0);
    EXPECT_EQ(blur.get_copy_count(), 1);
    Transform2C t;
    ColorC c(1, 1, 1, 0.5f);
    int time = 77;
    EXPECT_TRUE(blur.eval_copy(0, t, c, time));
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    EXPECT_EQ(time, 77);
    expect_point(t.transform(Vec2fC(3, 4)), 3, 4);
}

// Once the group is on, eval_copy overwrites the caller's alpha instead of scaling it: 0.25 comes
// back as 1. With no block enabled the frame product is still 1, so one copy is drawn at the
// unchanged time.
TEST(BlurGroup, EnabledWithoutBlocksSetsAlphaToOne)
{
    BlurParamGroupC blur(nullptr, 0);
    set_int(&blur, 0, 1);
    blur.read_state(0);
    EXPECT_EQ(blur.get_copy_count(), 1);
    Transform2C t;
    ColorC c(1, 1, 1, 0.25f);
    int time = 5;
    EXPECT_TRUE(blur.eval_copy(0, t, c, time));
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_EQ(time, 5);
}

// Step and alpha loss are left at their defaults, which the expected values show to be 160 and
// 0.1. Copy k is evaluated at 1000 - 160k with alpha 1 - 0.1k, so copy 2 gives 680 and 0.8, and
// copy 0 is the unshifted, opaque one.
TEST(BlurGroup, TimeBlockShiftsAndFadesLinearly)
{
    BlurParamGroupC blur(nullptr, 0);
    set_int(&blur, 0, 1);
    set_int(&blur, TIME_ON, 1);
    set_int(&blur, 2, 3);
    set_int(&blur, 4, BlurParamGroupC::LINEAR);
    set_int(&blur, 6, BlurParamGroupC::LINEAR);
    blur.read_state(1000);
    ASSERT_EQ(blur.get_copy_count(), 3);
    const struct {
        int k, time;
        float alpha;
    } cases[] = {{2, 680, 0.8f}, {1, 840, 0.9f}, {0, 1000, 1.0f}};
    for (const auto& c : cases) {
        Transform2C t;
        ColorC colour(1, 1, 1, 1);
        int time = 1000;
        EXPECT_TRUE(blur.eval_copy(c.k, t, colour, time));
        EXPECT_EQ(time, c.time) << c.k;
        EXPECT_NEAR(colour.a, c.alpha, 1e-5f) << c.k;
    }
}

// The Time type, id 4, is deliberately not set, because its default is the random curve. Even copy
// 0 is shifted then, unlike with the linear curve, where index 0 leaves the time alone.
TEST(BlurGroup, RandomTimeStepDrawsFromTheSeededSequence)
{
    BlurParamGroupC blur(nullptr, 0);
    set_int(&blur, 0, 1);
    set_int(&blur, TIME_ON, 1);
    set_int(&blur, 2, 1);
    set_int(&blur, 3, 30000);  // Step
    set_int(&blur, 6, BlurParamGroupC::LINEAR);
    blur.read_state(0);
    // Seeding comes right before eval_copy so that the draw for the time step is the first of the
    // sequence. A draw taken in between would turn the expected 38 into the next value, 7719.
    TsgSrand(0);
    Transform2C t;
    ColorC c;
    int time = 0;
    ASSERT_TRUE(blur.eval_copy(0, t, c, time));
    // First draw is 38: 38 * 30000 / 32767 = 34.
    EXPECT_EQ(time, -34);
}

// Each case enables a single block, so the copy index is also that block's own index. The value is
// start + (end - start) * f, where f depends on index i and frame count n: i/n for linear, its
// square for quadratic, its cube for the third power. Quadratic with i = 3 and n = 4 gives f =
// 0.5625 and -50 + 56.25 = 6.25. The end value itself is not reached, as i stops at n - 1.
TEST(BlurGroup, BlockValuesFollowTheirCurves)
{
    struct Case {
        int on, frames, type;
        int index;
        float expected;
    };
    // Rotation: start -30, end 30; Move X: start -50, end 50.
    const Case cases[] = {
        {ROT_ON, 2, BlurParamGroupC::LINEAR, 0, -30.0f},       {ROT_ON, 2, BlurParamGroupC::LINEAR, 1, 0.0f},
        {ROT_ON, 2, BlurParamGroupC::EXPONENTIAL, 0, -15.0f},  {ROT_ON, 2, BlurParamGroupC::EXPONENTIAL, 1, 0.0f},
        {MOVEX_ON, 4, BlurParamGroupC::QUADRATIC, 0, -50.0f},  {MOVEX_ON, 4, BlurParamGroupC::QUADRATIC, 1, -43.75f},
        {MOVEX_ON, 4, BlurParamGroupC::QUADRATIC, 2, -25.0f},  {MOVEX_ON, 4, BlurParamGroupC::QUADRATIC, 3, 6.25f},
        {MOVEX_ON, 2, BlurParamGroupC::KUBIC, 1, -37.5f},
    };
    for (const Case& c : cases) {
        // A new group for each case keeps the block enabled by the previous case from multiplying
        // the copy count and changing what the index means.
        BlurParamGroupC blur(nullptr, 0);
        set_int(&blur, 0, 1);
        set_int(&blur, c.on, 1);
        set_int(&blur, c.on + 1, c.frames);
        set_int(&blur, c.on + 4, c.type);
        set_float(&blur, c.on + 5, 0.0f);  // no fading
        blur.read_state(0);
        Transform2C t;
        ColorC colour;
        int time = 0;
        ASSERT_TRUE(blur.eval_copy(c.index, t, colour, time));
        if (c.on == ROT_ON) {
            // Recovers the angle in degrees from the first row of the matrix, which holds the
            // cosine and sine of a pure rotation. This works only because no scale or other block
            // is enabled here.
            const float a = std::atan2(t.rows[0].y, t.rows[0].x) * 180.0f / 3.14159265f;
            EXPECT_NEAR(a, c.expected, 1e-3f) << c.type << " " << c.index;
        } else {
            // The image of the origin is the translation alone, so it shows the Move X value
            // directly.
            expect_point(t.transform(Vec2fC(0, 0)), c.expected, 0.0f);
        }
    }
}

// The copy index is a mixed-radix number over the enabled blocks, with the later block running
// fastest. With 2 time frames and 3 move frames, copy 4 splits into 4 / 3 = 1 for time and 4 % 3 =
// 1 for move.
TEST(BlurGroup, GridIndexSplitsTimeOverMoveAndDropsFadedCopies)
{
    BlurParamGroupC blur(nullptr, 0);
    set_int(&blur, 0, 1);
    set_int(&blur, TIME_ON, 1);
    set_int(&blur, 2, 2);
    set_int(&blur, 4, BlurParamGroupC::LINEAR);
    // Time must not fade here, so that the alpha checked below comes from the move block alone: 1
    // - 1 * 0.5 for move index 1.
    set_float(&blur, 5, 0.0f);
    set_int(&blur, MOVEX_ON, 1);
    set_int(&blur, MOVEX_ON + 1, 3);
    set_int(&blur, MOVEX_ON + 4, BlurParamGroupC::LINEAR);
    set_float(&blur, MOVEX_ON + 5, 0.5f);
    set_int(&blur, MOVEX_ON + 6, BlurParamGroupC::LINEAR);
    blur.read_state(1000);
    ASSERT_EQ(blur.get_copy_count(), 6);
    Transform2C t;
    ColorC c;
    int time = 1000;
    // Copy 4: time index 1, move index 1.
    ASSERT_TRUE(blur.eval_copy(4, t, c, time));
    EXPECT_EQ(time, 840);
    EXPECT_NEAR(c.a, 0.5f, 1e-5f);
    expect_point(t.transform(Vec2fC(0, 0)), -50.0f + 100.0f / 3.0f, 0.0f);
    // Copy 5: move index 2 fades to 0 and is dropped.
    time = 1000;
    // The return value tells the caller whether to keep the copy. Move index 2 gives alpha 1 - 2 *
    // 0.5 = 0, and a copy at or below zero is refused. The time is reset beforehand because
    // eval_copy writes the shifted time back into its argument.
    EXPECT_FALSE(blur.eval_copy(5, t, c, time));
    EXPECT_LE(c.a, 0.0f);
}

// A product of zero or less must come out as a count of 0, not as a negative number that a caller
// could use as a size. Switching the block off brings back the single copy although -2 is still
// stored as its frame count.
TEST(BlurGroup, FrameCountsOfZeroOrNegativeProducts)
{
    BlurParamGroupC blur(nullptr, 0);
    set_int(&blur, 0, 1);
    set_int(&blur, TIME_ON, 1);
    set_int(&blur, 2, 0);
    blur.read_state(0);
    EXPECT_EQ(blur.get_copy_count(), 0);
    set_int(&blur, 2, -2);
    blur.read_state(0);
    EXPECT_EQ(blur.get_copy_count(), 0);
    // A disabled block counts 1 whatever its frames say.
    set_int(&blur, TIME_ON, 0);
    blur.read_state(0);
    EXPECT_EQ(blur.get_copy_count(), 1);
}

// Stored frame counts of 32,767 multiply to far more copies than the 16-bit
// copy index tells apart (two of them give 1,073,676,289): the effect draws
// at most that many, in bounded time, whatever curves the blocks follow.
TEST(BlurGroup, HugeFrameCountsDrawABoundedNumberOfCopies)
{
    struct Case {
        int frames[6];
        int count;  // what get_copy_count gives
    };
    // The limit applies to the product and not to a single block: 32767 alone passes through
    // unchanged, while 32767 * 2 = 65534 is already cut down to the limit.
    const int kMax = BlurParamGroupC::MAX_COPY_COUNT;
    const Case cases[] = {
        {{32767, 32767, 1, 1, 1, 1}, kMax},
        {{32767, 2, 1, 1, 1, 1}, kMax},
        {{1, 1, 1, 1, 32767, 32767}, kMax},
        {{32767, 1, 1, 1, 1, 1}, 32767},
        // The six together wrap to a negative signed product: nothing.
        {{32767, 32767, 32767, 32767, 32767, 32767}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ExtImageEffectC effect;
        ParamGroupI* blur = effect.blur_group();
        set_int(blur, 0, 1);
        // Enable ids of the six blocks in the order of Case::frames. They are written out because
        // the gap from Time to Rotation is 6 and not 7.
        const int bases[] = {1, 7, 14, 21, 28, 35};
        for (int i = 0; i < 6; ++i) {
            set_int(blur, bases[i], 1);
            set_int(blur, bases[i] + 1, c.frames[i]);
        }
        set_int(blur, 3, 32767);  // Time step
        set_int(blur, 4, 3);      // Time KUBIC
        // Without this the default loss of 0.1 per frame would drop the later time copies, and the
        // number of drawn copies would no longer equal get_copy_count.
        set_float(blur, 5, 0.0f);
        // Rotation EXPONENTIAL, Move X KUBIC, Move Y QUADRATIC, Scale X/Y
        // LINEAR; no alpha lost, so every copy is kept.
        const int types[] = {4, 3, 2, 1, 1};
        for (int i = 1; i < 6; ++i) {
            set_int(blur, bases[i] + 4, types[i - 1]);
            set_float(blur, bases[i] + 5, 0.0f);
            set_int(blur, bases[i] + 6, 3);
        }
        auto* group = static_cast<BlurParamGroupC*>(blur);
        // The group is read by hand only to check its count. do_frame reads the parameters itself,
        // as the tests that call nothing else beforehand show.
        group->read_state(0);
        EXPECT_EQ(group->get_copy_count(), c.count);

        const auto start = std::chrono::steady_clock::now();
        effect.do_frame(0, nullptr, nullptr);
        // The steady clock cannot be set back or forward during the run. Five seconds is far more
        // than a capped frame needs, so the check catches a loop over the raw product without
        // depending on the speed of the machine.
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(effect.get_copies().size(), static_cast<size_t>(c.count));
        EXPECT_LT(elapsed, std::chrono::seconds(5));
    }
}

// List parameters store a position in a list, while the state holds the OpenGL constant to pass
// on. The first half pins the defaults after conversion, the second sets positions and converts
// again.
TEST(RenderGroup, ReadStateConvertsListIndicesToOpenGLValues)
{
    RenderStateParamGroupC render(nullptr, 0);
    ASSERT_EQ(render.get_param_count(), 48);
    render.read_state(0);
    const RenderStateS& d = render.get_state();
    EXPECT_EQ(d.src_factor, GL_SRC_ALPHA);
    EXPECT_EQ(d.dst_factor, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(d.depth_function, GL_LEQUAL);
    EXPECT_EQ(d.stencil_function, GL_ALWAYS);
    EXPECT_EQ(d.red_mask, 1);
    EXPECT_EQ(d.depth_mask, 1);
    EXPECT_EQ(d.stencil_mask, -1);
    EXPECT_EQ(d.stipple_pattern, 0);  // created as -1, clamped into 0..65535
    EXPECT_EQ(d.stipple_factor, 1);
    EXPECT_FLOAT_EQ(d.ambient.r, 0.2f);

    // The two blend factors use separate lists, because OpenGL traditionally offers different
    // colour factors for source and destination. An index is therefore meaningful only together
    // with its parameter.
    set_int(&render, 4, 2);    // GL_DST_COLOR
    set_int(&render, 5, 3);    // GL_ONE_MINUS_SRC_COLOR
    set_int(&render, 23, 5);   // GL_INVERT
    set_int(&render, 30, 15);  // GL_SET
    set_int(&render, 8, 1);    // GL_FALSE
    // The colour masks accept -1 besides the two list positions. It is handed through as -1
    // instead of being looked up, and whoever applies the state has to expect it; position 1 by
    // contrast becomes 0, that is GL_FALSE.
    set_int(&render, 9, -1);
    render.read_state(0);
    const RenderStateS& s = render.get_state();
    EXPECT_EQ(s.src_factor, GL_DST_COLOR);
    EXPECT_EQ(s.dst_factor, GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(s.stencil_fail, GL_INVERT);
    EXPECT_EQ(s.logic_op_mode, GL_SET);
    EXPECT_EQ(s.red_mask, 0);
    EXPECT_EQ(s.green_mask, -1);
}

// Reading a disabled border changes only the enabled flag. The size parameter is 9 by then, yet
// get_size still gives 4 from the last enabled read, so callers have to ask is_enabled before they
// use size or shifts.
TEST(BorderGroup, ReadStateKeepsTheLastEnabledValues)
{
    BorderParamGroupC border(nullptr, 0);
    set_int(&border, BorderParamGroupC::BORDER, 1);
    set_int(&border, BorderParamGroupC::SIZE, 4);
    set_vec(&border, BorderParamGroupC::UL_SHIFT, Vec2fC(1, 2));
    set_vec(&border, BorderParamGroupC::BL_SHIFT, Vec2fC(3, 4));
    border.read_state(0);
    EXPECT_TRUE(border.is_enabled());
    EXPECT_EQ(border.get_size(), 4);
    // The shifts are indexed in the corner order of the quads, starting at the lower left and
    // going round: 0 is BL, 3 is UL. That is neither the order of the setters here nor that of the
    // chunks.
    expect_point(border.get_shifts()[3], 1, 2);
    expect_point(border.get_shifts()[0], 3, 4);
    set_int(&border, BorderParamGroupC::BORDER, 0);
    set_int(&border, BorderParamGroupC::SIZE, 9);
    border.read_state(0);
    EXPECT_FALSE(border.is_enabled());
    EXPECT_EQ(border.get_size(), 4);
}

// The chunk ids of the four shifts do not follow the corner order used in memory. Renumbering
// either side alone would still round-trip, but would put the shifts of existing documents on the
// wrong corners, so one id is tested by itself.
TEST(BorderGroup, ShiftChunksAreStoredUpperFirst)
{
    ChunkFixtureC fixture;
    BorderParamGroupC source(nullptr, 0);
    set_vec(&source, BorderParamGroupC::BL_SHIFT, Vec2fC(7, 8));
    // Only 0x8002 is copied into the document: it must land in "BL Shift".
    ChunkFixtureC one;
    one.begin(0x8002, 2);
    source.get_param(BorderParamGroupC::BL_SHIFT)->save(one.writer());
    one.end();
    FixtureReaderC reader(one.finish());
    ASSERT_EQ(reader.open_result(), CHUNK_OK);
    BorderParamGroupC target(nullptr, 0);
    EXPECT_EQ(target.load(&reader), CHUNK_OK);
    Vec2fC bl, br;
    dynamic_cast<Vector2ParameterC*>(target.get_param(BorderParamGroupC::BL_SHIFT))->get_value(0, bl);
    dynamic_cast<Vector2ParameterC*>(target.get_param(BorderParamGroupC::BR_SHIFT))->get_value(0, br);
    expect_point(bl, 7, 8);
    // The neighbouring corner must keep its default, which shows that the value was not stored
    // under a second id as well.
    expect_point(br, 0, 0);
}

// Choosing a map file invalidates the old selection, so notify_parent puts it back to -1, the
// whole image, and rebuilds labels and range. Label i belongs to value i - 1: three maps give four
// labels and the range -1 to 2.
TEST(AttributesGroup, LinkingMapsRebuildsTheSelection)
{
    ExtImageEffectC effect;
    ImageAttributesParamGroupC* a = effect.attributes_group();
    auto* selection = dynamic_cast<IntParameterC*>(a->get_param(ImageAttributesParamGroupC::SELECTION));
    ASSERT_NE(selection, nullptr);
    // Starts from a value other than -1, since otherwise the reset would not show.
    set_int(a, ImageAttributesParamGroupC::SELECTION, 1);
    FakeMapsC* maps = new FakeMapsC({{"sky", {}}, {"sea", {}}, {"sand", {}}});
    FileHandleC handle;
    handle.set_importable(maps);
    auto* link = dynamic_cast<FileParameterC*>(a->get_param(ImageAttributesParamGroupC::IMAGE_MAPS));
    link->set_value(0, &handle);
    EXPECT_EQ(a->notify_parent(ImageAttributesParamGroupC::IMAGE_MAPS, 0), 1);
    int value = 0;
    selection->get_value(0, value);
    EXPECT_EQ(value, -1);
    ASSERT_EQ(selection->get_label_count(), 4);
    EXPECT_STREQ(selection->get_label_name(0), "whole image");
    EXPECT_STREQ(selection->get_label_name(3), "sand");
    EXPECT_EQ(selection->get_min(), -1);
    EXPECT_EQ(selection->get_max(), 2);
    EXPECT_NE(selection->get_flags() & ParameterI::FLAG_RANGE, 0);
    // Only a change the group acts on returns 1; the fill colour needs no rebuilding and returns
    // 0.
    EXPECT_EQ(a->notify_parent(ImageAttributesParamGroupC::FILL_COLOR, 0), 0);

    // No maps at all: no range, the single label.
    FakeMapsC* none = new FakeMapsC({});
    FileHandleC empty;
    empty.set_importable(none);
    link->set_value(0, &empty);
    a->notify_parent(ImageAttributesParamGroupC::IMAGE_MAPS, 0);
    EXPECT_EQ(selection->get_label_count(), 1);
    EXPECT_EQ(selection->get_flags() & ParameterI::FLAG_RANGE, 0);
    // The fakes are freed by the test, and only after the last notify_parent, which still reads
    // the maps through the linked handle.
    delete maps;
    delete none;
}

// With no image linked the effect falls back to a square of 50 by 50 around the origin. Points 0
// to 3 are the image corners, counter-clockwise from the lower left, and 4 to 7 the border
// corners, which coincide with them while the border is off.
TEST(ExtImageEffect, DefaultEffectDrawsOneUntexturedSquare)
{
    ExtImageEffectC effect;
    effect.do_frame(0, nullptr, nullptr);
    ASSERT_EQ(effect.get_copies().size(), 1u);
    const QuadRecordC& r = effect.get_copies()[0];
    const float expected[4][2] = {{-25, -25}, {25, -25}, {25, 25}, {-25, 25}};
    for (int i = 0; i < 4; ++i) {
        expect_point(r.points[i], expected[i][0], expected[i][1]);
        expect_point(r.points[4 + i], expected[i][0], expected[i][1]);
    }
    EXPECT_FLOAT_EQ(r.color.a, 1.0f);
    EXPECT_FLOAT_EQ(r.color.r, 1.0f);
    expect_point(effect.get_bbox().min, -25, -25);
    expect_point(effect.get_bbox().max, 25, 25);
    EXPECT_EQ(effect.get_selection(), -1);
    EXPECT_EQ(effect.get_filter_mode(), 1);
}

// The quad takes the size of the image and is centred on the position: 256 by 128 at (100, 50)
// runs from 100 - 128 = -28 to 228 in x and from 50 - 64 = -14 to 114 in y.
TEST(ExtImageEffect, ImageSizePositionPivotRotationAndBorder)
{
    ExtImageEffectC effect;
    FakeGlImageC* image = new FakeGlImageC(256, 128, {});
    FileHandleC handle;
    handle.set_importable(image);
    effect.link_main_file(0, &handle);
    set_vec(effect.transform_group(), ExtImageEffectC::POSITION, Vec2fC(100, 50));
    effect.do_frame(12, nullptr, nullptr);
    ASSERT_EQ(image->m_aUpdates.size(), 1u);
    // The frame time is passed on to the image, once for each do_frame with a single copy, so that
    // animated images can follow it.
    EXPECT_EQ(image->m_aUpdates[0], 12);
    const Vec2fC* p = effect.get_copies().at(0).points;
    expect_point(p[0], -28, -14);
    expect_point(p[1], 228, -14);
    expect_point(p[2], 228, 114);
    expect_point(p[3], -28, 114);

    // Rotation 90 with pivot (10, 0): (x, y) -> (-y, x + 10) before position.
    set_vec(effect.transform_group(), ExtImageEffectC::POSITION, Vec2fC(0, 0));
    set_vec(effect.transform_group(), ExtImageEffectC::PIVOT, Vec2fC(10, 0));
    set_float(effect.transform_group(), ExtImageEffectC::ROTATION, 90.0f);
    set_int(effect.border_group(), BorderParamGroupC::BORDER, 1);
    effect.do_frame(0, nullptr, nullptr);
    // The pointer is fetched again because do_frame refills the list of copies, and the old one
    // may no longer point into it.
    p = effect.get_copies().at(0).points;
    // (-128, -64) -> (64, -118); its border corner (-130, -66) -> (66, -120).
    expect_point(p[0], 64, -118);
    expect_point(p[4], 66, -120);
    // The border lies 2 units outside the image at its default size, and it is added before the
    // rotation. The opposite corner (130, 66) therefore becomes (-66, 130 + 10).
    expect_point(p[6], -66, 140);
    delete image;
}

// The effect has to go by the super class id the object reports and not by its C++ type, which a
// dynamic_cast would accept here. A refused object gets no update call, and the default square is
// drawn instead.
TEST(ExtImageEffect, AnImportableOfAnotherSuperClassIsNoImage)
{
    // An image in every other respect, but its family says otherwise.
    class NotAnImageC : public FakeGlImageC {
    public:
        using FakeGlImageC::FakeGlImageC;
        SuperClassIdC get_super_class_id() override { return SUPER_CLASS_IMPORTER; }
    };
    ExtImageEffectC effect;
    NotAnImageC* importable = new NotAnImageC(256, 128, {});
    FileHandleC handle;
    handle.set_importable(importable);
    effect.link_main_file(0, &handle);
    effect.do_frame(0, nullptr, nullptr);
    EXPECT_TRUE(importable->m_aUpdates.empty());
    expect_point(effect.get_copies().at(0).points[2], 25, 25);
    delete importable;
}

// The lower and left edges belong to the quad, the upper and right ones do not, so two quads that
// share an edge never both claim a point on it.
TEST(ExtImageEffect, HitTestUsesHalfOpenEdges)
{
    ExtImageEffectC effect;
    effect.do_frame(0, nullptr, nullptr);
    const struct {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {0, -25, true}, {0, 25, false}, {25, 0, false}, {-25, 0, true}, {30, 0, false}};
    for (const auto& c : cases) {
        const Vec2fC point(c.x, c.y);
        EXPECT_EQ(effect.hit_test(&point), c.inside) << c.x << "," << c.y;
    }
    ExtImageEffectC fresh;
    const Vec2fC origin(0, 0);
    // hit_test works on the copies of the last frame. Before the first do_frame there are none,
    // and even the centre of the default square is a miss.
    EXPECT_FALSE(fresh.hit_test(&origin));
}

// When nothing is drawn the box keeps min greater than max. Code that merges or measures boxes
// must treat this as empty and not as a box of negative size.
TEST(ExtImageEffect, AllCopiesDroppedLeavesAnInvertedBox)
{
    ExtImageEffectC effect;
    set_int(effect.blur_group(), 0, 1);
    set_int(effect.blur_group(), TIME_ON, 1);
    set_int(effect.blur_group(), 2, 0);
    effect.do_frame(0, nullptr, nullptr);
    EXPECT_TRUE(effect.get_copies().empty());
    EXPECT_GT(effect.get_bbox().min.x, effect.get_bbox().max.x);
}

// Changes at least one value in each group and both names, then compares them after a load into a
// new effect. Several types are covered, since integers, floats and vectors are saved by different
// parameter classes.
TEST(ExtImageEffect, ChunksRoundTripEveryGroup)
{
    ExtImageEffectC source;
    source.set_name("logo");
    set_vec(source.transform_group(), ExtImageEffectC::SCALE, Vec2fC(2, 3));
    set_int(source.attributes_group(), ImageAttributesParamGroupC::FILTER_MODE, 0);
    set_int(source.render_group(), 46, 0);          // Culling
    set_float(source.render_group(), 39, 2.5f);     // Line Width
    set_int(source.border_group(), BorderParamGroupC::SIZE, 7);
    set_vec(source.border_group(), BorderParamGroupC::BR_SHIFT, Vec2fC(5, 6));
    set_int(source.blur_group(), 41, 3);            // Scale Y AlphaStep Type
    set_float(source.blur_group(), 30, 1.5f);       // Scale X End Scale
    source.blur_group()->set_name("Trails");
    int saved = -1;
    const std::vector<uint8_t> bytes = save_document(&source, &saved);
    EXPECT_EQ(saved, 0);
    FixtureReaderC reader(bytes);
    ASSERT_EQ(reader.open_result(), CHUNK_OK);
    ExtImageEffectC target;
    EXPECT_EQ(target.load(&reader), CHUNK_OK);
    EXPECT_STREQ(target.get_name(), "logo");
    EXPECT_STREQ(target.blur_group()->get_name(), "Trails");
    Vec2fC scale, shift;
    dynamic_cast<Vector2ParameterC*>(target.transform_group()->get_param(ExtImageEffectC::SCALE))->get_value(0, scale);
    expect_point(scale, 2, 3);
    dynamic_cast<Vector2ParameterC*>(target.border_group()->get_param(BorderParamGroupC::BR_SHIFT))
        ->get_value(0, shift);
    expect_point(shift, 5, 6);
    int value = 0;
    dynamic_cast<IntParameterC*>(target.attributes_group()->get_param(4))->get_value(0, value);
    EXPECT_EQ(value, 0);
    dynamic_cast<IntParameterC*>(target.render_group()->get_param(46))->get_value(0, value);
    EXPECT_EQ(value, 0);
    dynamic_cast<IntParameterC*>(target.border_group()->get_param(BorderParamGroupC::SIZE))->get_value(0, value);
    EXPECT_EQ(value, 7);
    dynamic_cast<IntParameterC*>(target.blur_group()->get_param(41))->get_value(0, value);
    EXPECT_EQ(value, 3);
    float f = 0;
    dynamic_cast<FloatParameterC*>(target.render_group()->get_param(39))->get_value(0, f);
    EXPECT_FLOAT_EQ(f, 2.5f);
    dynamic_cast<FloatParameterC*>(target.blur_group()->get_param(30))->get_value(0, f);
    EXPECT_FLOAT_EQ(f, 1.5f);
}

// The loader steps over what it does not know and still reports success: a known chunk with
// version 2, an unknown chunk id, and an unknown parameter id inside a valid render chunk.
TEST(ExtImageEffect, OtherVersionsAndUnknownChunksAreSkipped)
{
    ExtImageEffectC source;
    set_vec(source.transform_group(), ExtImageEffectC::POSITION, Vec2fC(9, 9));
    ChunkFixtureC fixture;
    fixture.begin(ExtImageEffectC::CHUNK_TRANSFORM, 2);
    source.transform_group()->save(fixture.writer());
    fixture.end();
    fixture.begin(0x9010, 1).i32(5).end();
    // Render chunk with a parameter id between 0x9009 and 0x9010.
    fixture.begin(ExtImageEffectC::CHUNK_RENDER, 1).begin(0x900A, 2).i32(1).end().end();
    FixtureReaderC reader(fixture.finish());
    ExtImageEffectC target;
    EXPECT_EQ(target.load(&reader), CHUNK_OK);
    // Starts at (1, 1) so that the expected zeros can only come from the parameter, which kept its
    // default because the (9, 9) chunk was skipped.
    Vec2fC p(1, 1);
    dynamic_cast<Vector2ParameterC*>(target.transform_group()->get_param(ExtImageEffectC::POSITION))->get_value(0, p);
    expect_point(p, 0, 0);
}

TEST(ExtImageEffect, TruncatedChunksFailTheLoad)
{
    ExtImageEffectC source;
    const std::vector<uint8_t> whole = save_document(&source);
    {
        // The complete document has to load first; otherwise the cuts below could all fail for
        // some unrelated reason and the test would prove nothing.
        FixtureReaderC reader(whole);
        ExtImageEffectC target;
        ASSERT_EQ(reader.open_result(), CHUNK_OK);
        ASSERT_EQ(target.load(&reader), CHUNK_OK);
    }
    // Every cut of the document, from an empty one to one byte short, fails
    // to open or to load, and no load reads past the data.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
        FixtureReaderC reader(bytes);
        ExtImageEffectC target;
        // A cut may already show when the reader opens the data, and load is called only on a
        // reader that opened. Either error counts as the expected failure.
        const int result = reader.open_result() == CHUNK_OK ? target.load(&reader) : reader.open_result();
        EXPECT_NE(result, CHUNK_OK) << "cut at " << cut << " of " << whole.size();
        // One cut that loads is enough to fail the test, so the loop stops there instead of
        // repeating the message for later cuts.
        if (result == CHUNK_OK)
            break;
    }
}

// The descriptor is a single shared object, as both calls return the same pointer, and must not be
// freed by the caller. Lists queried past their end answer with an empty value, ClassIdC() for
// devices and null for gizmos, instead of failing.
TEST(ExtImageDesc, DescribesTheEffect)
{
    PluginClass::ClassDescC* desc = ext_image_class_desc();
    EXPECT_EQ(desc, ext_image_class_desc());
    EXPECT_EQ(desc->get_class_type(), 1);
    EXPECT_EQ(desc->get_class_id(), ClassIdC(0x66600011, 0x10));
    EXPECT_STREQ(desc->get_name(), "OKT Extended Image");
    EXPECT_STREQ(desc->get_description(), "OKT Extended Image Effect");
    EXPECT_EQ(desc->get_required_device_count(), 1);
    EXPECT_EQ(desc->get_required_device(0), ClassIdC(0, 10000));
    EXPECT_EQ(desc->get_required_device(1), ClassIdC());
    DataObjectI* object = desc->create();
    auto* effect = dynamic_cast<ExtImageEffectC*>(object);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->get_gizmo_count(), 5);
    EXPECT_STREQ(effect->get_gizmo(4)->get_name(), "Blur");
    EXPECT_STREQ(effect->get_gizmo(2)->get_name(), "Render");
    EXPECT_EQ(effect->get_gizmo(5), nullptr);
    EXPECT_EQ(effect->get_transform_param(4), effect->transform_group()->get_param(ExtImageEffectC::PIVOT));
    // What create returns belongs to the caller and is given back through release, not delete.
    DataObjectI::release(object);
}

// The ownership table over the image effect: its range and its groups.
TEST(ExtImageEffect, OwnsWhatItHoldsWhateverItIsHanded)
{
    const auto rotation_of = [](ExtImageEffectC* effect) {
        return static_cast<FloatParameterC*>(effect->transform_group()->get_param(ExtImageEffectC::ROTATION));
    };
    ownership_table::run({"image effect",
                          [rotation_of](float a, float b) -> DocObjectI* {
                              auto* effect = new ExtImageEffectC();
                              FloatParameterC* rotation = rotation_of(effect);
                              rotation->add_flags(ParameterI::FLAG_ANIMATED);
                              rotation->set_value(0, &a);
                              rotation->set_value(100, &b);
                              effect->get_active_range()->add_key(static_cast<int>(100.0f * a));
                              effect->get_active_range()->add_key(static_cast<int>(100.0f * b));
                              return effect;
                          },
                          [rotation_of](DocObjectI* object) {
                              auto* effect = static_cast<ExtImageEffectC*>(object);
                              float rotation = 0.0f;
                              rotation_of(effect)->get_value(50, rotation);
                              const ActiveRangeC* range = effect->get_active_range();
                              return (rotation + float(range->get_key_time(0) + range->get_key_time(1)) / 200.0f) / 2.0f;
                          }});
}

// The table over the image effect's groups of fixed parameters: the first
// float parameter without a range (or two-float one's x) animated and read.
TEST(ExtImageGroups, OwnWhatTheyHoldWhateverTheyAreHanded)
{
    // Skips parameters with a range, since a limit could clamp the table's values and spoil the
    // comparison. The result is null if a group has no suitable parameter; the lambdas below use
    // it unchecked, so a group added to this test must have one.
    const auto first_animatable = [](DocObjectI* object) -> ParameterI* {
        auto* group = static_cast<ParamGroupI*>(object);
        for (int i = 0; i < group->get_param_count(); ++i) {
            ParameterI* param = group->get_param(i);
            const bool kind = param && (param->get_type() == ParameterI::TYPE_FLOAT || param->get_type() == ParameterI::TYPE_VECTOR2);
            if (kind && !(param->get_flags() & ParameterI::FLAG_RANGE))
                return param;
        }
        return nullptr;
    };
    const auto animated = [first_animatable](DocObjectI* group, float a, float b) {
        ParameterI* param = first_animatable(group);
        param->add_flags(ParameterI::FLAG_ANIMATED);
        if (auto* f = dynamic_cast<FloatParameterC*>(param)) {
            f->set_value(0, &a);
            f->set_value(100, &b);
        } else {
            const Vec2fC at0(a, 0.0f);
            const Vec2fC at100(b, 0.0f);
            static_cast<Vector2ParameterC*>(param)->set_value(0, &at0);
            static_cast<Vector2ParameterC*>(param)->set_value(100, &at100);
        }
        return group;
    };
    // Reads at time 50, between the two keys, so that the result depends on both a and b. For a
    // vector only x counts, as y is 0 in both keys.
    const auto value = [first_animatable](DocObjectI* group) {
        ParameterI* param = first_animatable(group);
        if (auto* f = dynamic_cast<FloatParameterC*>(param)) {
            float v = 0.0f;
            f->get_value(50, v);
            return v;
        }
        Vec2fC v(0.0f, 0.0f);
        static_cast<Vector2ParameterC*>(param)->get_value(50, v);
        return v.x;
    };
    ownership_table::run(
        {"blur group", [=](float a, float b) { return animated(new BlurParamGroupC(), a, b); }, value});
    ownership_table::run(
        {"render group", [=](float a, float b) { return animated(new RenderStateParamGroupC(), a, b); }, value});
    ownership_table::run(
        {"border group", [=](float a, float b) { return animated(new BorderParamGroupC(), a, b); }, value});

    // Between two live groups a restore is a copy: each keeps its parameters.
    BorderParamGroupC a;
    BorderParamGroupC b;
    a.restore(&b);
    for (int i = 0; i < a.get_param_count(); ++i) {
        EXPECT_NE(a.get_param(i), b.get_param(i));
        EXPECT_EQ(a.get_param(i)->get_parent(), &a);
    }
}

// A snapshot handed itself or another's group takes nothing, an undo shares
// back, a copy writes in place: through all of them a live parameter's
// parent stays the live group that holds it, never a snapshot.
template <typename Group>
void expect_live_parents_stay()
{
    Group live;
    Group other;
    const auto expect_parents = [&live](const char* step) {
        for (int i = 0; i < live.get_param_count(); ++i)
            EXPECT_EQ(live.get_param(i)->get_parent(), &live) << step << ", parameter " << i;
    };
    DocObjectI* snapshot = live.clone();
    snapshot->copy(snapshot);
    snapshot->copy(&other);
    snapshot->restore(&other);
    expect_parents("a snapshot handed itself or another group");
    live.restore(snapshot);
    expect_parents("an undo");
    live.copy(&other);
    expect_parents("a copy");
    auto* param = live.get_param(0);
    DocObjectI* param_snapshot = param->clone();
    // Gives the snapshot a deliberately wrong parent. If restore took over the parent along with
    // the values, the live parameter would now point to the other group and the next check would
    // fail.
    static_cast<ParameterI*>(param_snapshot)->set_parent(&other);
    param->restore(param_snapshot);
    expect_parents("a parameter's undo");
    param_snapshot->release();
    snapshot->release();
}

TEST(ExtImageGroups, LiveParametersKeepTheirGroupAsParentThroughSnapshotsCopiesAndRestores)
{
    expect_live_parents_stay<BlurParamGroupC>();
    expect_live_parents_stay<RenderStateParamGroupC>();
    expect_live_parents_stay<BorderParamGroupC>();
}
