/*
 * Binds controllers to a host that records what it is given and checks the player parameters that
 * come out: style, flags, labels, key times, key values, group and exposure. Apart from the last
 * test, each builds a BindHost, which has to exist before the first bind, since exposeToHost takes
 * no argument and depends on the current host context. A parameter returned by exposeToHost
 * belongs to the test, while one made by BindToHost goes to the provider, which frees it. Raw keys
 * are built on their own, handed to a controller together with its target and key type, and then
 * compared with the player keys.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/tsg_color_rgb_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/animation/tsg_vector3_kiro_controller.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/vector3_parameter.h"
#include "tsg_kiro_fixture.h"

namespace {

// The same ID files the target's field and is set on the controller, so the constant of an exposed
// parameter can be read from that field.
constexpr std::uint32_t PARAM = 1077;

// Records what binding hands over and owns every parameter it takes; group
// IDs are 1000 + the position of the name's first use.
class RecordingProvider : public TsgTrackProviderI {
public:
    struct Entry {
        std::uint32_t uObject;
        std::int32_t iParam;
        std::int32_t iGroup;
        ParameterI* pParam;
        bool bExposed;
    };
    // No track is ever found, so a bind cannot pick up a parameter registered earlier and has to
    // make its own.
    ParameterI* find_exposed_track(std::uint32_t, std::int32_t) override { return nullptr; }
    std::int32_t group_for_name(const char* sName) override
    {
        // The names "lamp", "lamp", "boat" give 1000, 1000, 1001: a known name returns its old
        // position and is not stored again.
        for (std::size_t i = 0; i < aNames.size(); ++i) {
            if (aNames[i] == sName) {
                return static_cast<std::int32_t>(1000 + i);
            }
        }
        aNames.emplace_back(sName);
        return static_cast<std::int32_t>(1000 + aNames.size() - 1);
    }
    std::int32_t group_for_id(std::int32_t iGroupId, const char*) override { return iGroupId; }
    std::int32_t add_exposed_param(std::uint32_t uObject, std::int32_t iParam, std::int32_t iGroup, ParameterI* pParam,
                                   bool bExposed) override
    {
        // Ownership is taken before the entry is recorded, so the bare pParam in the entry stays
        // valid as long as the provider lives.
        aOwned.emplace_back(pParam);
        aEntries.push_back({uObject, iParam, iGroup, pParam, bExposed});
        return static_cast<std::int32_t>(aEntries.size() - 1);
    }

    std::vector<std::string> aNames;
    std::vector<Entry> aEntries;
    std::vector<std::unique_ptr<ParameterI>> aOwned;
};

// A host of 4096 ticks per second whose frames are 32 ticks long.
struct BindHost {
    // The order of the members matters: the clock must exist before the context that takes its
    // address, and the scope comes last so that it is destroyed first, while context, provider and
    // clock are still alive.
    BindHost() : clock(120, 8, 2), context(nullptr, &clock), scope(context) { context.m_pParams = &provider; }
    TickClockC clock;
    RecordingProvider provider;
    TsgHostContext context;
    TsgHostContextScope scope;
};

// 4096 is a power of two, so the small tick counts used here convert without rounding: 32 ticks
// are exactly 0.0078125 s. A rounded time could look like a key off the frame grid.
float secondsOf(int iTicks) { return static_cast<float>(iTicks) / 4096.0f; }

// Raw keys at the ticks with value v + i (or, for vectors, components
// v + i, v + i + 0.1, ...).
TsgKiroRawKeys* rawKeys(TsgKiroValueShape eShape, int iKeyType, std::initializer_list<int> aTicks, float fValue)
{
    // The caller receives an owning pointer; the tests pass it on to SetRawKeys and do not delete
    // it themselves.
    auto* pKeys = new TsgKiroRawKeys(eShape, iKeyType);
    int i = 0;
    for (int iTick : aTicks) {
        pKeys->AddRecord();
        pKeys->SetTime(i, secondsOf(iTick));
        // Four components are written for each shape, which relies on SetValue to drop those the
        // shape lacks. With fValue 3, key 1 gets 4.2 in component 2.
        for (int c = 0; c < 4; ++c) {
            pKeys->SetValue(i, c, fValue + static_cast<float>(i) + 0.1f * static_cast<float>(c));
        }
        ++i;
    }
    return pKeys;
}

// An object named on construction, because a bind asks the provider for a group by the name of the
// target.
struct Target {
    explicit Target(const char* sName) { object.SetName(sName); }
    TsgObject object;
};

// Gives a controller all it needs to bind, with the flag set to enabled. The key type is stored
// both here and in the raw keys, and callers pass the same one to both. Anything a test wants
// different, such as another parameter ID or a cleared flag, has to be set after this call, which
// would overwrite it. pKeys may be null.
template <class Controller>
void aim(Controller& controller, TsgObject& target, int iKeyType, TsgKiroRawKeys* pKeys)
{
    controller.SetObject(&target);
    controller.SetParamId(PARAM);
    controller.SetFlag(1);
    controller.SetType(iKeyType);
    controller.SetRawKeys(pKeys);
}

// Only the constant is converted to degrees when an angle is exposed; the raw key values 1, 2 and
// 3 reach the track unchanged. The key times 0, 32 and 96 are multiples of the 32-tick frame, so
// all three keys are kept.
TEST(TsgKiroExpose, AngleFloatGivesDegreesAndALinearTrack)
{
    BindHost host;
    Target target("lamp");
    float fField = 0.5f;
    target.object.InsertField(PARAM, &fField);
    TsgFloatKiroController controller;
    controller.SetName("swing");
    controller.SetValueKind(TsgFloatKiroController::ANGLE);
    aim(controller, target.object, TsgKiroController::KEY_LINEAR,
        rawKeys(TsgKiroValueShape::Scalar, 1, {0, 32, 96}, 1.0f));
    std::unique_ptr<ParameterI> pParam(controller.exposeToHost());
    ASSERT_NE(pParam, nullptr);
    auto* pFloat = dynamic_cast<FloatParameterC*>(pParam.get());
    ASSERT_NE(pFloat, nullptr);
    EXPECT_STREQ(pFloat->get_name(), "swing");
    EXPECT_EQ(pFloat->get_style(), 0x41);
    EXPECT_EQ(pFloat->get_flags(), 0x380);
    AnimControllerC* pTrack = pFloat->get_controller();
    ASSERT_NE(pTrack, nullptr);
    ASSERT_EQ(pTrack->get_key_count(), 3);
    const int aTicks[3] = {0, 32, 96};
    for (int i = 0; i < 3; ++i) {
        auto* pKey = dynamic_cast<FloatAnimKeyC*>(pTrack->get_key(i));
        ASSERT_NE(pKey, nullptr);
        EXPECT_EQ(pKey->get_time(), aTicks[i]);
        // Linear keys carry player flag 2; other tests here see 8 for key type 0 and 4 for TCB
        // keys.
        EXPECT_EQ(pKey->get_flags(), 2);
        float fValue = 0.0f;
        pKey->get_value(&fValue);
        EXPECT_FLOAT_EQ(fValue, 1.0f + static_cast<float>(i));
    }
    // The constant behind the track is the field in degrees.
    pFloat->del_flags(ParameterI::FLAG_ANIMATED);
    float fValue = 0.0f;
    pFloat->get_value(0, fValue);
    EXPECT_FLOAT_EQ(fValue, 28.647888f);
    // The conversion must work on a copy, so the field of the target is still in radians.
    EXPECT_FLOAT_EQ(fField, 0.5f);
}

// One key off the grid drops the whole track: 40 is not a multiple of 32, so the good keys at 0
// and 96 go as well. The bind still returns 0 and registers a parameter that holds just the
// constant.
TEST(TsgKiroExpose, KeyOffTheFrameGridMakesNoTrackAndOneWarning)
{
    // Set before the first bind and not undone, so it stays in force for the rest of the process.
    setenv("DUSK_NONINTERACTIVE", "1", 1);
    BindHost host;
    Target target("lamp");
    float fField = 0.5f;
    target.object.InsertField(PARAM, &fField);
    TsgFloatKiroController first;
    first.SetValueKind(TsgFloatKiroController::ANGLE);
    aim(first, target.object, 1, rawKeys(TsgKiroValueShape::Scalar, 1, {0, 40, 96}, 1.0f));
    TsgFloatKiroController second;
    aim(second, target.object, 1, rawKeys(TsgKiroValueShape::Scalar, 1, {0, 33}, 1.0f));
    // One capture spans both binds, because the silence of the second is part of what is checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(first.BindToHost(&host.context), 0);
    EXPECT_EQ(second.BindToHost(&host.context), 0);
    const std::string sErr = testing::internal::GetCapturedStderr();
    const std::size_t uFirst = sErr.find("timing synchronization");
    EXPECT_NE(uFirst, std::string::npos) << sErr;
    // If the first search found nothing, uFirst + 1 wraps to 0 and this search finds nothing
    // either, so only the expectation above fails.
    EXPECT_EQ(sErr.find("timing synchronization", uFirst + 1), std::string::npos) << sErr;
    ASSERT_EQ(host.provider.aEntries.size(), 2u);
    ParameterI* pParam = host.provider.aEntries[0].pParam;
    // Either no track or an empty one will do; what counts is that no key got through.
    EXPECT_TRUE(pParam->get_controller() == nullptr || pParam->get_controller()->get_key_count() == 0);
    EXPECT_EQ(pParam->get_flags() & ParameterI::FLAG_ANIMATED, 0);
    float fValue = 0.0f;
    static_cast<FloatParameterC*>(pParam)->get_value(0, fValue);
    EXPECT_FLOAT_EQ(fValue, 28.647888f);
}

// The two fields differ in width, one byte for the boolean and four for the enumeration, and both
// must come out as the right integer constant.
TEST(TsgKiroExpose, IntStylesAndLabelsFollowTheValueKind)
{
    BindHost host;
    Target target("door");
    std::uint8_t uOpen = 1;
    std::int32_t iMode = 2;
    TsgObject boolTarget;
    boolTarget.InsertField(PARAM, &uOpen);
    TsgObject enumTarget;
    enumTarget.InsertField(PARAM, &iMode);

    TsgIntKiroController flag;
    flag.SetValueKind(TsgIntKiroController::BOOLEAN);
    aim(flag, boolTarget, 0, rawKeys(TsgKiroValueShape::Scalar, 0, {0, 32}, 0.0f));
    std::unique_ptr<ParameterI> pFlag(flag.exposeToHost());
    auto* pBool = dynamic_cast<IntParameterC*>(pFlag.get());
    ASSERT_NE(pBool, nullptr);
    EXPECT_EQ(pBool->get_style(), 2);
    // The test adds no labels here, so both come from the boolean value kind itself.
    ASSERT_EQ(pBool->get_label_count(), 2);
    EXPECT_STREQ(pBool->get_label_name(0), "False");
    EXPECT_STREQ(pBool->get_label_name(1), "True");
    EXPECT_EQ(pBool->get_label_value(1), 1);
    // The track of an int parameter holds float keys too, hence the cast.
    EXPECT_EQ(dynamic_cast<FloatAnimKeyC*>(pBool->get_controller()->get_key(0))->get_flags(), 8);
    pBool->del_flags(ParameterI::FLAG_ANIMATED);
    // Starts at a value the field does not have, so a get_value that writes nothing would fail the
    // check.
    int iValue = -1;
    pBool->get_value(0, iValue);
    EXPECT_EQ(iValue, 1);

    TsgIntKiroController mode;
    mode.SetValueKind(TsgIntKiroController::ENUMERATION);
    // Added as 2, 0, 1, so finding value i at position i proves an ordering by value and not by
    // insertion.
    mode.AddLabel(2, "two");
    mode.AddLabel(0, "zero");
    mode.AddLabel(1, "one");
    aim(mode, enumTarget, 1, rawKeys(TsgKiroValueShape::Scalar, 1, {0}, 0.0f));
    std::unique_ptr<ParameterI> pMode(mode.exposeToHost());
    auto* pEnum = dynamic_cast<IntParameterC*>(pMode.get());
    ASSERT_NE(pEnum, nullptr);
    EXPECT_EQ(pEnum->get_style(), 2);
    ASSERT_EQ(pEnum->get_label_count(), 3);
    // The player keeps its labels by value; each of the controller's is there.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pEnum->get_label_value(i), i);
    }
    EXPECT_STREQ(pEnum->get_label_name(0), "zero");
    EXPECT_STREQ(pEnum->get_label_name(2), "two");
    pEnum->del_flags(ParameterI::FLAG_ANIMATED);
    pEnum->get_value(0, iValue);
    EXPECT_EQ(iValue, 2);
}

// The target has neither name nor field, yet exposeToHost makes a parameter for both controllers.
// The colour controller is left unnamed as well, which gives the parameter the name "?".
TEST(TsgKiroExpose, ColourKeysGetAlphaOneAndTcbKeysTheirFiveNumbers)
{
    BindHost host;
    TsgObject target;
    TsgColorRGBKiroController colour;
    auto* pColourKeys = rawKeys(TsgKiroValueShape::Color, 1, {0}, 0.0f);
    pColourKeys->SetValue(0, 0, 0.2f);
    pColourKeys->SetValue(0, 1, 0.4f);
    pColourKeys->SetValue(0, 2, 0.6f);
    // Alpha is 0 in the raw key, so the 1 read from the player key can only have been supplied
    // while exposing.
    pColourKeys->SetValue(0, 3, 0.0f);
    aim(colour, target, 1, pColourKeys);
    std::unique_ptr<ParameterI> pColour(colour.exposeToHost());
    ASSERT_NE(pColour, nullptr);
    EXPECT_EQ(pColour->get_style(), 16);
    EXPECT_STREQ(pColour->get_name(), "?");
    float afColour[4] = {};
    dynamic_cast<FloatAnimKeyC*>(pColour->get_controller()->get_key(0))->get_value(afColour);
    EXPECT_FLOAT_EQ(afColour[0], 0.2f);
    EXPECT_FLOAT_EQ(afColour[1], 0.4f);
    EXPECT_FLOAT_EQ(afColour[2], 0.6f);
    EXPECT_FLOAT_EQ(afColour[3], 1.0f);

    TsgVector3KiroController move;
    auto* pTcb = rawKeys(TsgKiroValueShape::Vector3, 2, {0, 64}, 3.0f);
    // Ease in, ease out, tension, continuity, bias close each record.
    for (int i = 0; i < 2; ++i) {
        const float afTcb[5] = {0.1f + i, 0.2f + i, 0.3f + i, 0.4f + i, 0.5f + i};
        // A Vector3 record without extra numbers takes 20 bytes, so the five floats start at
        // offset 20 and fill the 40-byte TCB record to its end.
        std::memcpy(pTcb->GetRecord(i) + 20, afTcb, sizeof(afTcb));
    }
    aim(move, target, TsgKiroController::KEY_TCB, pTcb);
    std::unique_ptr<ParameterI> pMove(move.exposeToHost());
    ASSERT_NE(dynamic_cast<Vector3ParameterC*>(pMove.get()), nullptr);
    ASSERT_EQ(pMove->get_controller()->get_key_count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* pKey = dynamic_cast<FloatAnimKeyC*>(pMove->get_controller()->get_key(i));
        EXPECT_EQ(pKey->get_flags(), 4);
        EXPECT_FLOAT_EQ(pKey->get_ease_in(), 0.1f + i);
        EXPECT_FLOAT_EQ(pKey->get_ease_out(), 0.2f + i);
        EXPECT_FLOAT_EQ(pKey->get_tension(), 0.3f + i);
        EXPECT_FLOAT_EQ(pKey->get_continuity(), 0.4f + i);
        EXPECT_FLOAT_EQ(pKey->get_bias(), 0.5f + i);
        float afValue[3] = {};
        pKey->get_value(afValue);
        EXPECT_FLOAT_EQ(afValue[0], 3.0f + i);
        // Component 2 of key i was filled with 3 + i + 0.2.
        EXPECT_FLOAT_EQ(afValue[2], 3.2f + i);
    }
}

// The player key has the same flag 2 as a linear one, so the curve is not carried over. The
// tangents stay in the raw keys, which the bind must leave intact; pKeys is still readable because
// the controller holds it.
TEST(TsgKiroExpose, BezierKeysBecomeLinearPlayerKeys)
{
    BindHost host;
    TsgObject target;
    TsgVector2KiroController move;
    auto* pKeys = rawKeys(TsgKiroValueShape::Vector2, 3, {0, 32}, 1.0f);
    pKeys->SetOutTangent(0, 0, 0.3f, 5.0f);
    aim(move, target, TsgKiroController::KEY_BEZIER, pKeys);
    std::unique_ptr<ParameterI> pParam(move.exposeToHost());
    ASSERT_NE(pParam, nullptr);
    ASSERT_EQ(pParam->get_controller()->get_key_count(), 2);
    auto* pKey = dynamic_cast<FloatAnimKeyC*>(pParam->get_controller()->get_key(1));
    EXPECT_EQ(pKey->get_flags(), 2);
    EXPECT_EQ(pKey->get_time(), 32);
    float afValue[2] = {};
    pKey->get_value(afValue);
    EXPECT_FLOAT_EQ(afValue[0], 2.0f);
    EXPECT_FLOAT_EQ(afValue[1], 2.1f);
    EXPECT_FLOAT_EQ(pKeys->GetOutY(0, 0), 5.0f);
}

// Two controllers share "lamp" and one has "boat", so three parameters fall into two groups. The
// first two have the same parameter ID and still get an entry each, because entries are filed
// under the ID of the controller and not of the target.
TEST(TsgKiroExpose, BindingGroupsByTargetAndHidesWhatIsNotExposed)
{
    BindHost host;
    Target lamp("lamp");
    Target boat("boat");
    TsgFloatKiroController a;
    aim(a, lamp.object, 1, rawKeys(TsgKiroValueShape::Scalar, 1, {0}, 0.0f));
    a.SetExposed(true);
    TsgFloatKiroController b;
    aim(b, lamp.object, 1, rawKeys(TsgKiroValueShape::Scalar, 1, {0}, 0.0f));
    b.SetExposed(false);
    TsgFloatKiroController c;
    aim(c, boat.object, 1, rawKeys(TsgKiroValueShape::Scalar, 1, {0}, 0.0f));
    // Has to follow aim, which sets PARAM.
    c.SetParamId(PARAM + 1);
    for (TsgFloatKiroController* p : {&a, &b, &c}) {
        EXPECT_EQ(p->BindToHost(&host.context), 0);
    }
    ASSERT_EQ(host.provider.aEntries.size(), 3u);
    EXPECT_EQ(host.provider.aNames, (std::vector<std::string>{"lamp", "boat"}));
    EXPECT_EQ(host.provider.aEntries[0].iGroup, 1000);
    EXPECT_EQ(host.provider.aEntries[1].iGroup, 1000);
    EXPECT_EQ(host.provider.aEntries[2].iGroup, 1001);
    EXPECT_TRUE(host.provider.aEntries[0].bExposed);
    EXPECT_FALSE(host.provider.aEntries[1].bExposed);
    EXPECT_EQ(host.provider.aEntries[2].uObject, c.GetId());
    EXPECT_EQ(host.provider.aEntries[2].iParam, static_cast<std::int32_t>(PARAM + 1));
}

// Every way out of a bind that registers nothing; the sanitizer build sees
// a parameter that nobody frees.
TEST(TsgKiroExpose, BindWithoutProviderTargetOrKeysRegistersNothing)
{
    BindHost host;
    Target lamp("lamp");
    TsgObject unnamed;
    // Each row takes away one precondition and keeps the others, so a failure points to its cause.
    // The result is 0 throughout: having nothing to register is not an error.
    struct Case {
        const char* sWhat;
        TsgObject* pTarget;
        bool bProvider;
        bool bKeys;
        int iFlag;
        int iResult;
    } aCases[] = {
        {"no provider", &lamp.object, false, true, 1, 0},
        {"no target name", &unnamed, true, true, 1, 0},
        {"no raw keys", &lamp.object, true, false, 1, 0},
        {"disabled", &lamp.object, true, true, 0, 0},
    };
    for (const Case& c : aCases) {
        TsgFloatKiroController controller;
        aim(controller, *c.pTarget, 1, c.bKeys ? rawKeys(TsgKiroValueShape::Scalar, 1, {0}, 0.0f) : nullptr);
        controller.SetFlag(static_cast<std::uint8_t>(c.iFlag));
        // Set afresh for each row, so the null provider of the first one does not carry over.
        host.context.m_pParams = c.bProvider ? &host.provider : nullptr;
        EXPECT_EQ(controller.BindToHost(&host.context), c.iResult) << c.sWhat;
        EXPECT_TRUE(host.provider.aEntries.empty()) << c.sWhat;
    }
}

// Name, keys and flag are all in order, so the absent context is the only reason for the null
// parameter. Unlike the skipped binds above, this one reports failure with 1.
TEST(TsgKiroExpose, NoHostContextMakesNoParameterAndFailsTheBind)
{
    TsgFloatKiroController controller;
    TsgObject target;
    target.SetName("lamp");
    aim(controller, target, 1, rawKeys(TsgKiroValueShape::Scalar, 1, {0}, 0.0f));
    // Guards against a scope that is still open, which would give exposeToHost a host after all.
    ASSERT_EQ(host_context_top(), nullptr);
    EXPECT_EQ(controller.exposeToHost(), nullptr);
    EXPECT_EQ(controller.BindToHost(nullptr), 1);
}

}  // namespace
