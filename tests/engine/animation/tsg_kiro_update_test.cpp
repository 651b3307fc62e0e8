/*
 * Checks that a controller's Update writes the right value into a field of a target object, for
 * float, int, boolean, colour and vector fields. Each test makes a KiroHost, registers a field on
 * a TsgObject, and adds a player parameter to the host's provider under the controller's id and
 * the field's parameter id. Update takes seconds, which the keys hold as ticks at 4096 to the
 * second. With a Bezier type and matching raw keys, the key values still come from the player's
 * keys and the raw keys supply the tangents. Start values such as -1, 55 and 7 differ from every
 * result a write should give, so a missing write shows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/tsg_color_rgb_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/animation/tsg_vector3_kiro_controller.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "tsg_kiro_fixture.h"

namespace {

constexpr std::uint32_t PARAM = 1025;

// Without a later setKeys the parameter has no keys and gives fValue at any time, which the tests
// on value kinds and missing pieces rely on.
FloatParameterC* floatParam(float fValue)
{
    return FloatParameterC::create(nullptr, "p", fValue, 0, 0, true, 0.0f, 0.0f, 0.01f);
}

IntParameterC* intParam(int iValue) { return IntParameterC::create(nullptr, "p", iValue, 0, 0, true, -1000, 1000, 1); }

// Bezier raw keys at ticks 0 and 4096 whose tangents make the straight line
// between the player's key values, so the curve value is easy to state.
TsgKiroRawKeys* lineKeys(TsgKiroValueShape eShape, std::initializer_list<float> aDelta)
{
    auto* pKeys = new TsgKiroRawKeys(eShape, 3);
    pKeys->AddRecord();
    pKeys->AddRecord();
    // The first record keeps time 0. The times must agree with the player's keys at ticks 0 and
    // 4096, or the curve is not used.
    pKeys->SetTime(1, 1.0f);
    int c = 0;
    for (float fD : aDelta) {
        // Tangents are offsets from their own key's value. For a change of 180 the control values
        // are 0, 0 + 60, 180 - 60 and 180, evenly spaced, and the time parts of a third space the
        // times the same way. A quarter of the time therefore gives a quarter of the change, 45.
        pKeys->SetOutTangent(0, c, 1.0f / 3.0f, fD / 3.0f);
        pKeys->SetInTangent(1, c, 1.0f / 3.0f, -fD / 3.0f);
        ++c;
    }
    return pKeys;
}

TEST(TsgKiroUpdate, FloatWritesThePlayerValueAtTheTick)
{
    KiroHost host;
    TsgObject target;
    float fField = -1.0f;
    target.InsertField(PARAM, &fField);
    TsgFloatKiroController controller;
    controller.SetObject(&target);
    controller.SetParamId(PARAM);
    controller.SetFlag(1);
    // The parameter is registered under the controller's own id together with PARAM, so the
    // controller must exist before its track can be added.
    FloatParameterC* pParam = host.provider.Add(controller.GetId(), PARAM, floatParam(0.0f));
    setKeys(pParam, {{0, {10.0f}}, {4096, {90.0f}}});
    controller.SetType(TsgKiroController::KEY_LINEAR);
    controller.Update(1.0f);
    EXPECT_FLOAT_EQ(fField, 90.0f);
    // Going back in time has to work too: the second update must not depend on the first.
    controller.Update(0.0f);
    EXPECT_FLOAT_EQ(fField, 10.0f);
}

TEST(TsgKiroUpdate, FloatValueKindsConvertAngles)
{
    // Kind 1 turns degrees into radians, 90 to 1.5707965, while kinds 0 and 2 write the player's
    // number as it is. The comparison below is exact, so even a slightly different conversion
    // factor can fail it.
    const std::pair<int, float> aCases[] = {{0, 90.0f}, {1, 1.5707965f}, {2, 90.0f}};
    for (const auto& c : aCases) {
        KiroHost host;
        TsgObject target;
        float fField = -1.0f;
        target.InsertField(PARAM, &fField);
        TsgFloatKiroController controller;
        controller.SetObject(&target);
        controller.SetParamId(PARAM);
        controller.SetFlag(1);
        controller.SetValueKind(c.first);
        host.provider.Add(controller.GetId(), PARAM, floatParam(90.0f));
        controller.Update(0.5f);
        EXPECT_EQ(fField, c.second) << c.first;
    }
}

// Every way an update can find nothing to do leaves the field alone.
TEST(TsgKiroUpdate, MissingPiecesChangeNothing)
{
    // Each enumerator names the one piece left out or made the wrong type in a pass; everything
    // else is set up as for a working update. That way a failure points to a single check in
    // Update.
    enum Missing { FLAG, CONTEXT, PROVIDER, TRACK, OBJECT, FIELD, FIELD_KIND, TRACK_KIND };
    for (Missing eMissing : {FLAG, CONTEXT, PROVIDER, TRACK, OBJECT, FIELD, FIELD_KIND, TRACK_KIND}) {
        TsgObject target;
        float fField = -1.0f;
        std::int32_t iField = -1;
        // The field exists under the right id but holds an int, so a float controller has to
        // refuse it by type and not only by id.
        if (eMissing == FIELD_KIND) {
            target.InsertField(PARAM, &iField);
        } else if (eMissing != FIELD) {
            target.InsertField(PARAM, &fField);
        }
        TsgFloatKiroController controller;
        controller.SetObject(eMissing == OBJECT ? nullptr : &target);
        controller.SetParamId(PARAM);
        controller.SetFlag(eMissing == FLAG ? 0 : 1);
        KiroHost host;
        if (eMissing == TRACK_KIND) {
            // Here the provider does find a parameter under the right ids, but it is an int one,
            // which a float controller must not read.
            host.provider.Add(controller.GetId(), PARAM, intParam(5));
        } else if (eMissing != TRACK) {
            host.provider.Add(controller.GetId(), PARAM, floatParam(5.0f));
        }
        if (eMissing == PROVIDER) {
            host.context.m_pParams = nullptr;
        }
        if (eMissing == CONTEXT) {
            // The host is made current by its constructor, so the context can only be taken away
            // after that.
            host_context_pop();
        }
        // The track would give 5, so any write would move a field away from -1. Update also has to
        // report that it did nothing.
        EXPECT_FALSE(controller.Update(0.5f));
        EXPECT_EQ(fField, -1.0f) << eMissing;
        EXPECT_EQ(iField, -1) << eMissing;
        if (eMissing == CONTEXT) {
            // Puts the context back before host goes out of scope, so the stack of contexts is
            // again as KiroHost left it and the next pass starts clean.
            host_context_push(&host.context);
        }
    }
}

TEST(TsgKiroUpdate, FloatBezierUsesRawTangentsAtTheWrappedTick)
{
    KiroHost host;
    TsgObject target;
    float fField = -1.0f;
    target.InsertField(PARAM, &fField);
    TsgFloatKiroController controller;
    controller.SetObject(&target);
    controller.SetParamId(PARAM);
    controller.SetFlag(1);
    controller.SetType(TsgKiroController::KEY_BEZIER);
    controller.SetMaxTime(1.0f);
    // Index 1 is the side after the range and type 2 loops it; the loop length comes from the
    // maximum time of 1 second.
    controller.SetOutOfRangeType(1, 2);
    controller.SetValueKind(TsgFloatKiroController::ANGLE);
    FloatParameterC* pParam = host.provider.Add(controller.GetId(), PARAM, floatParam(0.0f));
    setKeys(pParam, {{0, {0.0f}}, {4096, {180.0f}}});
    controller.SetRawKeys(lineKeys(TsgKiroValueShape::Scalar, {180.0f}));
    controller.Update(0.25f);
    // The curve is evaluated in the player's degrees and converted last: a quarter of 180 is 45
    // degrees, about 0.785 radians.
    EXPECT_NEAR(fField, 45.0f * 0.017453294f, 0.0001f);
    controller.Update(1.5f);  // after the range: wraps to 0.5 s
    EXPECT_NEAR(fField, 90.0f * 0.017453294f, 0.0001f);

    // The raw keys stop matching the player's keys: the player's own value.
    setKeys(pParam, {{8192, {0.0f}}});
    controller.Update(0.25f);
    float fPlayer = 0.0f;
    // Tick 1024 is 0.25 s. The expected value is read from the player itself, so the test shows
    // that the fallback also converts to radians, whatever the player gives before its key.
    pParam->get_value(1024, fPlayer);
    EXPECT_NEAR(fField, fPlayer * 0.017453294f, 0.0001f);
}

TEST(TsgKiroUpdate, IntTruncatesAndBooleanWritesOneByte)
{
    struct Case {
        int iKind;
        int iPlayer;
        std::int32_t iExpected;
    };
    // Kind 2 writes 1 for any value other than zero, so 3 and -1 both give 1. Kinds 0 and 1 keep
    // the number and its sign.
    const Case aCases[] = {{0, 7, 7}, {1, -3, -3}, {2, 3, 1}, {2, 0, 0}, {2, -1, 1}};
    for (const Case& c : aCases) {
        KiroHost host;
        TsgObject target;
        std::int32_t iField = 55;
        // The first byte is the field and starts at 9, so a written 0 can be told from no write.
        // The 0xAA bytes would change if a whole int were stored.
        std::uint8_t aBytes[4] = {9, 0xAA, 0xAA, 0xAA};
        if (c.iKind == 2) {
            target.InsertField(PARAM, &aBytes[0]);
        } else {
            target.InsertField(PARAM, &iField);
        }
        TsgIntKiroController controller;
        controller.SetObject(&target);
        controller.SetParamId(PARAM);
        controller.SetFlag(1);
        controller.SetValueKind(c.iKind);
        host.provider.Add(controller.GetId(), PARAM, intParam(c.iPlayer));
        controller.Update(0.0f);
        if (c.iKind == 2) {
            EXPECT_EQ(aBytes[0], c.iExpected) << c.iPlayer;
            EXPECT_EQ(aBytes[1], 0xAA);  // one byte only
        } else {
            EXPECT_EQ(iField, c.iExpected) << c.iPlayer;
        }
    }
}

TEST(TsgKiroUpdate, IntBezierCurveTruncatesTowardZero)
{
    // Line from 0 to the end value; at 0.5 s the curve is half of it.
    const std::pair<float, std::int32_t> aCases[] = {{5.8f, 2}, {-5.8f, -2}, {-1.4f, 0}};
    for (const auto& c : aCases) {
        KiroHost host;
        TsgObject target;
        std::int32_t iField = 55;
        target.InsertField(PARAM, &iField);
        TsgIntKiroController controller;
        controller.SetObject(&target);
        controller.SetParamId(PARAM);
        controller.SetFlag(1);
        controller.SetType(TsgKiroController::KEY_BEZIER);
        IntParameterC* pParam = host.provider.Add(controller.GetId(), PARAM, intParam(0));
        // The end key keeps its fraction even though the parameter is an int one. The curve must
        // use 5.8 and not 6, whose half would be 3.
        setKeys(pParam, {{0, {0.0f}}, {4096, {c.first}}});
        controller.SetRawKeys(lineKeys(TsgKiroValueShape::Scalar, {c.first}));
        controller.Update(0.5f);
        EXPECT_EQ(iField, c.second) << c.first;
    }
}

TEST(TsgKiroUpdate, BooleanBezierEvaluatesAtTheWrappedTick)
{
    KiroHost host;
    TsgObject target;
    std::uint8_t uField = 7;
    target.InsertField(PARAM, &uField);
    TsgIntKiroController controller;
    controller.SetObject(&target);
    controller.SetParamId(PARAM);
    controller.SetFlag(1);
    controller.SetType(TsgKiroController::KEY_BEZIER);
    controller.SetValueKind(TsgIntKiroController::BOOLEAN);
    controller.SetMaxTime(1.0f);
    controller.SetOutOfRangeType(1, 2);
    IntParameterC* pParam = host.provider.Add(controller.GetId(), PARAM, intParam(0));
    setKeys(pParam, {{0, {0.0f}}, {4096, {1.0f}}});
    auto* pKeys = lineKeys(TsgKiroValueShape::Scalar, {1.0f});
    pKeys->SetFlags(1, TSG_KIRO_HOLD_BEFORE);  // 0 until the last key
    controller.SetRawKeys(pKeys);
    controller.Update(1.0f);  // wraps to tick 0: the first key
    // Without the wrap, 1.0 s would land on the last key and give 1. The field starts at 7, so the
    // 0 also proves that a write took place.
    EXPECT_EQ(uField, 0);
    // Just before the key at tick 4096 the straight line would be close to 1; the hold flag keeps
    // the first key's 0 until the key is reached.
    controller.Update(0.999f);
    EXPECT_EQ(uField, 0);
}

TEST(TsgKiroUpdate, ColourClampsEveryComponent)
{
    KiroHost host;
    TsgObject target;
    TsgColorRGB field(0.3f, 0.3f, 0.3f);
    target.InsertField(PARAM, &field);
    TsgColorRGBKiroController controller;
    controller.SetObject(&target);
    controller.SetParamId(PARAM);
    controller.SetFlag(1);
    controller.SetType(TsgKiroController::KEY_BEZIER);
    const ColorC start(0.0f, 0.0f, 0.0f, 1.0f);
    ColorParameterC* pParam = host.provider.Add(controller.GetId(), PARAM,
                                                ColorParameterC::create(nullptr, "c", &start, 0, 0, true));
    setKeys(pParam, {{0, {0.2f, 0.9f, 0.1f, 1.0f}}, {4096, {0.6f, 1.0f, 0.0f, 1.0f}}});
    // Green overshoots to 1.05 half-way; blue dips below 0.
    auto* pKeys = lineKeys(TsgKiroValueShape::Color, {0.4f, 0.0f, -0.1f, 0.0f});
    // Green's control values become 0.9, 1.1333, 1.1333 and 1.0, so half-way it is (0.9 + 3.4 +
    // 3.4 + 1.0) / 8 = 1.0875, which must be clamped to 1.
    pKeys->SetOutTangent(0, 1, 1.0f / 3.0f, 0.1f + 0.1f / 0.75f);
    pKeys->SetInTangent(1, 1, 1.0f / 3.0f, 0.1f / 0.75f);
    // Blue's control values become 0.1, 0.0667, -1 and 0, so half-way it is (0.1 + 0.2 - 3) / 8 =
    // -0.3375, which must be clamped to 0.
    pKeys->SetInTangent(1, 2, 1.0f / 3.0f, -1.0f);
    controller.SetRawKeys(pKeys);
    controller.Update(0.5f);
    EXPECT_NEAR(field.r, 0.4f, 0.0005f);
    // Exact comparison is right here because a clamped component is the bound itself. Red stays
    // inside the range at 0.2 + 0.4 / 2 and so needs a tolerance.
    EXPECT_EQ(field.g, 1.0f);
    EXPECT_EQ(field.b, 0.0f);
    controller.Update(0.0f);
    EXPECT_NEAR(field.g, 0.9f, 0.0001f);
}

TEST(TsgKiroUpdate, VectorsWriteThePlayerValueUnchanged)
{
    KiroHost host;
    TsgObject target;
    TsgVector3f v3(1.0f, 1.0f, 1.0f);
    TsgVector2f v2(1.0f, 1.0f);
    target.InsertField(PARAM, &v3);
    // Both fields live on one object, so the two ids must differ for each controller to find its
    // own field and track.
    target.InsertField(PARAM + 1, &v2);
    TsgVector3KiroController c3;
    TsgVector2KiroController c2;
    c3.SetObject(&target);
    c2.SetObject(&target);
    c3.SetParamId(PARAM);
    c2.SetParamId(PARAM + 1);
    c3.SetFlag(1);
    c2.SetFlag(1);
    const Vec3fC value3(-5.0f, 2.5f, 100.0f);
    const Vec2fC value2(3.0f, -4.0f);
    host.provider.Add(c3.GetId(), PARAM, Vector3ParameterC::create(nullptr, "v", &value3, 0, 0, true, &value3, &value3, 0.1f));
    // A track without keys: the constant every frame.
    host.provider.Add(c2.GetId(), PARAM + 1, Vector2ParameterC::create(nullptr, "v", &value2, 0, 0, true, &value2, &value2, 0.1f));
    c3.Update(2.0f);
    c2.Update(2.0f);
    // Negative components and 100 come through as they are: vectors are not clamped the way
    // colours are.
    EXPECT_EQ(v3.x, -5.0f);
    EXPECT_EQ(v3.y, 2.5f);
    EXPECT_EQ(v3.z, 100.0f);
    EXPECT_EQ(v2.x, 3.0f);
    EXPECT_EQ(v2.y, -4.0f);
}

TEST(TsgKiroUpdate, VectorBezierEvaluatesEachComponent)
{
    KiroHost host;
    TsgObject target;
    TsgVector3f field;
    target.InsertField(PARAM, &field);
    TsgVector3KiroController controller;
    controller.SetObject(&target);
    controller.SetParamId(PARAM);
    controller.SetFlag(1);
    controller.SetType(TsgKiroController::KEY_BEZIER);
    const Vec3fC zero(0.0f, 0.0f, 0.0f);
    Vector3ParameterC* pParam =
        host.provider.Add(controller.GetId(), PARAM, Vector3ParameterC::create(nullptr, "v", &zero, 0, 0, true, &zero, &zero, 0.1f));
    setKeys(pParam, {{0, {0.0f, 0.0f, 0.0f}}, {4096, {4.0f, -8.0f, 10.0f}}});
    // The 0 given for z is only a placeholder, since both of its tangents are replaced below.
    auto* pKeys = lineKeys(TsgKiroValueShape::Vector3, {4.0f, -8.0f, 0.0f});
    pKeys->SetOutTangent(0, 2, 1.0f / 3.0f, 6.0f);  // control points 0, 6, 12, 10: 8 half-way
    pKeys->SetInTangent(1, 2, 1.0f / 3.0f, 2.0f);
    controller.SetRawKeys(pKeys);
    controller.Update(0.5f);
    EXPECT_NEAR(field.x, 2.0f, 0.001f);
    EXPECT_NEAR(field.y, -4.0f, 0.001f);
    // A straight line would give 5 for z. Getting 8 here while x and y stay on their lines shows
    // that each component uses its own tangents.
    EXPECT_NEAR(field.z, 8.0f, 0.005f);
}

}  // namespace
