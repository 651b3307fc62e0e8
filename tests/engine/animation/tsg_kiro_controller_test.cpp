/*
 * Tests the parts of a controller that depend on the current host context: converting seconds to
 * ticks, folding times into the key range, naming the target, and checking that raw keys fall on
 * frame starts. A KiroHost or a context scope supplies the clock for the rest of its block, and
 * several tests call the controller before or without one to fix the fallback results. The flag
 * for the timing warning is static and shared by all controllers, so its state carries over from
 * one check to the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "player/sdk/anim_controller.h"
#include "tsg_kiro_fixture.h"

namespace {

TEST(TsgKiroController, TimeToTicksTruncatesTowardZero)
{
    TsgFloatKiroController controller;
    EXPECT_EQ(controller.timeToTicks(1.5f), 0);  // no host context
    KiroHost host;
    EXPECT_EQ(controller.timeToTicks(1.5f), 6144);
    // At 4096 ticks per second this is about -0.41 ticks. Truncation gives 0, where rounding down
    // would give -1.
    EXPECT_EQ(controller.timeToTicks(-0.0001f), 0);
    EXPECT_EQ(controller.timeToTicks(-1.0f), -4096);
}

// The range 0 to 1 second is 0 to 4096 ticks, and types 2 and 3 repeat it on their side while 0
// and 1 leave the time as it is. After the range, 5000 becomes 5000 - 4096 = 904; before it, -8193
// becomes -8193 + 3 * 4096 = 4095. The sides differ at whole multiples: -4096 maps to the end,
// 4096, but 12288 maps to the start, 0.
TEST(TsgKiroController, OutOfRangeTimeRepeatsTheKeyRange)
{
    struct Case {
        std::int32_t iBefore, iAfter, iTicks, iExpected;
    };
    const Case aCases[] = {
        {2, 0, -1, 4095}, {2, 0, -4096, 4096}, {2, 0, 5000, 5000}, {2, 0, 4095, 4095},
        {0, 3, 4096, 0},  {0, 3, 5000, 904},   {0, 3, -10, -10},   {3, 2, -8193, 4095},
        {1, 2, 12288, 0},
    };
    TsgFloatKiroController controller;
    controller.SetMinTime(0.0f);
    controller.SetMaxTime(1.0f);
    KiroHost host;
    for (const Case& c : aCases) {
        // Slot 0 is the side before the range, slot 1 the side after it.
        controller.SetOutOfRangeType(0, c.iBefore);
        controller.SetOutOfRangeType(1, c.iAfter);
        EXPECT_EQ(controller.mapOutOfRangeTime(c.iTicks), c.iExpected)
            << c.iBefore << "/" << c.iAfter << " at " << c.iTicks;
    }
    controller.SetMaxTime(0.0f);  // empty range
    // The last case left the after side on type 2, so 100 asks for a repeat of a range of length
    // zero; the answer is 0.
    EXPECT_EQ(controller.mapOutOfRangeTime(100), 0);
}

TEST(TsgKiroController, OutOfRangeTimeWithoutHostContext)
{
    TsgFloatKiroController controller;
    controller.SetMaxTime(1.0f);
    controller.SetOutOfRangeType(0, 1);
    controller.SetOutOfRangeType(1, 0);
    EXPECT_EQ(controller.mapOutOfRangeTime(-77), -77);  // holding types need no context
    controller.SetOutOfRangeType(1, 2);
    // With a repeating type set on the after side the range is needed in ticks, which takes a
    // clock. Without one the result is 0, even for this time before the range.
    EXPECT_EQ(controller.mapOutOfRangeTime(-77), 0);
}

TEST(TsgKiroController, HostKeyFlagsByKeyType)
{
    // Types 3 and 9 fall back to the same flags as type 1.
    const std::pair<int, int> aCases[] = {{0, 8}, {1, 2}, {2, 4}, {3, 2}, {9, 2}};
    TsgFloatKiroController controller;
    for (const auto& c : aCases) {
        controller.SetType(c.first);
        EXPECT_EQ(controller.GetHostKeyFlags(), c.second) << c.first;
    }
}

TEST(TsgKiroController, OutOfRangeTypesPassOnlyValidValues)
{
    std::unique_ptr<AnimControllerC> pTrack(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    // Both sides start at 1, so the results tell a value that was passed on from one that was not:
    // 3 replaces the 1, while 7 is rejected and the end keeps it.
    pTrack->set_start_ort(1);
    pTrack->set_end_ort(1);
    TsgFloatKiroController controller;
    controller.SetOutOfRangeType(0, 3);
    controller.SetOutOfRangeType(1, 7);
    controller.passOutOfRangeTypes(pTrack.get());
    EXPECT_EQ(pTrack->get_start_ort(), 3);
    EXPECT_EQ(pTrack->get_end_ort(), 1);
    // A slot other than 0 and 1 reads as 0.
    EXPECT_EQ(controller.GetOutOfRangeType(5), 0);
}

// The name comes from the first object along the chain that is not itself such a controller: axis
// leads to composite, composite to the target "box". A controller without an object has no name to
// give and returns null.
TEST(TsgKiroController, TargetNameLooksPastKiroControllers)
{
    TsgObject target;
    target.SetName("box");
    TsgFloatKiroController composite;  // stands for a composite's own controller
    composite.SetObject(&target);
    TsgFloatKiroController axis;
    axis.SetObject(&composite);
    EXPECT_STREQ(axis.GetTargetName(), "box");

    TsgFloatKiroController none;
    EXPECT_EQ(none.GetTargetName(), nullptr);

    // A loop of controllers (a damaged stream) ends without a name.
    TsgFloatKiroController a;
    TsgFloatKiroController b;
    a.SetObject(&b);
    b.SetObject(&a);
    EXPECT_EQ(a.GetTargetName(), nullptr);
}

TEST(TsgKiroController, TimeRangeFromRawKeys)
{
    TsgFloatKiroController controller;
    controller.SetMinTime(3.0f);
    controller.SetMaxTime(4.0f);
    // Without raw keys the range is reset to 0, so the old 3 and 4 do not survive.
    controller.ComputeTimeRange();
    EXPECT_EQ(controller.GetMinTime(), 0.0f);
    EXPECT_EQ(controller.GetMaxTime(), 0.0f);
    auto* pKeys = new TsgKiroRawKeys(TsgKiroValueShape::Scalar, 1);
    // The smallest time is in the middle, so the range has to come from looking at each key and
    // not from the first and last.
    for (float f : {0.5f, -0.25f, 2.0f}) {
        pKeys->AddRecord();
        pKeys->SetTime(pKeys->GetCount() - 1, f);
    }
    controller.SetRawKeys(pKeys);
    controller.ComputeTimeRange();
    EXPECT_EQ(controller.GetMinTime(), -0.25f);
    EXPECT_EQ(controller.GetMaxTime(), 2.0f);
}

// Divides by the fixture's 4096 ticks per second. As that is a power of two, these small ticks are
// exact in float and convert back to the same tick. The caller owns the result.
TsgKiroRawKeys* keysAtTicks(std::initializer_list<int> aTicks)
{
    auto* pKeys = new TsgKiroRawKeys(TsgKiroValueShape::Scalar, 1);
    for (int iTick : aTicks) {
        pKeys->AddRecord();
        // The record has to exist before its time is set, so the new one is at count - 1.
        pKeys->SetTime(pKeys->GetCount() - 1, static_cast<float>(iTick) / 4096.0f);
    }
    return pKeys;
}

TEST(TsgKiroController, TimingCheckWantsOneKeyPerFrameStart)
{
    setenv("DUSK_NONINTERACTIVE", "1", 1);
    struct Case {
        std::initializer_list<int> aTicks;
        bool bOk;
    };
    // With frames of 32 ticks, 0, 32 and 96 are frame starts and may leave a frame out. 16 and 65
    // lie inside a frame, and 32 twice puts two keys on one frame. A block without keys passes.
    const Case aCases[] = {{{0, 32, 96}, true}, {{0, 16}, false}, {{32, 32}, false}, {{}, true}, {{64, 65}, false}};
    KiroHost host;  // accuracy 2, beats 8: frame length 32
    TsgFloatKiroController controller;
    for (const Case& c : aCases) {
        std::unique_ptr<TsgKiroRawKeys> pKeys(keysAtTicks(c.aTicks));
        // Keeps the errors that the failing cases print out of the test output.
        testing::internal::CaptureStderr();
        EXPECT_EQ(controller.checkTimingSync(pKeys.get()), c.bOk);
        testing::internal::GetCapturedStderr();
    }
    TsgFloatKiroController noContext;
    TsgHostContext::s_bTimingWarningShown = false;
    {
        TsgHostContext empty(TsgHostContext::KIND_BIND);
        // This context carries no clock, so the check fails although 0 and 32 would pass with the
        // fixture's frame length.
        TsgHostContextScope scope(empty);
        std::unique_ptr<TsgKiroRawKeys> pKeys(keysAtTicks({0, 32}));
        EXPECT_FALSE(noContext.checkTimingSync(pKeys.get()));
    }
}

TEST(TsgKiroController, FrameLengthFollowsAccuracyAndBeats)
{
    setenv("DUSK_NONINTERACTIVE", "1", 1);
    TickClockC clock(120, 1, 600);  // frame length 1: any tick is a frame start
    TsgHostContext context(nullptr, &clock);
    TsgHostContextScope scope(context);
    const double dRate = clock.get_ticks_per_second();
    auto* pKeys = new TsgKiroRawKeys(TsgKiroValueShape::Scalar, 1);
    for (int iTick : {1, 2, 7}) {
        pKeys->AddRecord();
        // The quarter tick keeps float rounding from dropping a time just below its tick, where
        // truncation would give the tick before: 7.25 still becomes 7.
        pKeys->SetTime(pKeys->GetCount() - 1, static_cast<float>((iTick + 0.25) / dRate));
    }
    TsgFloatKiroController controller;
    EXPECT_TRUE(controller.checkTimingSync(pKeys));
    // The check does not take over the keys, so they are deleted here.
    delete pKeys;
}

TEST(TsgKiroController, TimingWarningShowsOncePerContextCycle)
{
    setenv("DUSK_NONINTERACTIVE", "1", 1);
    KiroHost host;  // a new context re-arms the warning
    TsgObject target;
    target.SetName("lamp");
    TsgFloatKiroController first;
    first.SetObject(&target);
    first.SetName("intensity");
    TsgFloatKiroController second;
    std::unique_ptr<TsgKiroRawKeys> pKeys(keysAtTicks({0, 16}));
    // One capture spans both failing checks, so the text shows whether the second one printed
    // anything.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(first.checkTimingSync(pKeys.get()));
    EXPECT_FALSE(second.checkTimingSync(pKeys.get()));
    const std::string sErr = testing::internal::GetCapturedStderr();
    // The message joins the target's name and the controller's own name, "lamp: intensity".
    EXPECT_NE(sErr.find("Error: Animation track: lamp: intensity has invalid vestrand timing synchronization.\n"
                        "You must export the scene from MAX with the same settings as you have in demo properties "
                        "in vestrand."),
              std::string::npos)
        << sErr;
    // Searches on from just after the first "Error:"; finding none means the second failure stayed
    // silent, although its result was still false.
    EXPECT_EQ(sErr.find("Error:", sErr.find("Error:") + 1), std::string::npos) << sErr;
    EXPECT_TRUE(TsgHostContext::s_bTimingWarningShown);

    // Creating another context allows the warning again. The second controller has neither target
    // nor name, so its message uses the unknown track wording.
    TsgHostContext again(nullptr, &host.clock);
    TsgHostContextScope scope(again);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.checkTimingSync(pKeys.get()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Error: Unknown animation track has invalid vestrand timing synchronization.\n"),
              std::string::npos);
}

}  // namespace
