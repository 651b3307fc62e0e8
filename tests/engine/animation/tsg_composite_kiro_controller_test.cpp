/*
 * Checks controllers that build one value from three per-axis Float parts, either a vector or a
 * rotation composed from Euler angles. On Update the parts sample their player tracks and write
 * into the composite's components, and the composite then writes the combined value to the
 * target's field registered under its parameter ID. A component without a part keeps its stored
 * value. The tests also cover part cycles, time ranges and labels, and they compare hand-built
 * records byte for byte with what a load and a save produce.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/tsg_euler_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_ivector3_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/math/tsg_math.h"
#include "engine/math/tsg_quaternionf.h"
#include "player/sdk/float_parameter.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tsg_kiro_fixture.h"

namespace {

constexpr std::uint32_t PARAM = 1040;

// An enabled Float part of the composite on the axis, whose player track
// holds the values at ticks 0 and 4096.
TsgFloatKiroController* addPart(KiroHost& host, TsgKiroController& composite, int iAxis, float f0, float f1,
                                std::int32_t iValueKind = TsgFloatKiroController::PLAIN)
{
    auto* pPart = new TsgFloatKiroController;
    pPart->SetFlag(1);
    // The composite offers its components as fields 992, 993 and 994 for X, Y and Z, so the ID
    // decides which component the part writes.
    pPart->SetParamId(992 + static_cast<std::uint32_t>(iAxis));
    pPart->SetValueKind(iValueKind);
    EXPECT_TRUE(composite.AttachController(pPart));  // the chain keeps it alive
    // Attaching keeps the part alive, while this slot makes it the part of that axis; a part needs
    // both.
    composite.GetParts()[static_cast<std::size_t>(iAxis)] = pPart;
    // The track is registered under the part's ID together with its parameter ID, so both must be
    // settled before this call.
    FloatParameterC* pParam = host.provider.Add(pPart->GetId(), static_cast<std::int32_t>(pPart->GetParamId()),
                                                FloatParameterC::create(nullptr, "p", 0, 0, 0, true, 0, 0, 0.01f));
    // 4096 ticks make one second: Update(0.25f) reads a quarter of the way from f0 to f1.
    setKeys(pParam, {{0, {f0}}, {4096, {f1}}});
    return pPart;
}

TsgQuaternionf axisQuat(int iAxis, float fAngle)
{
    TsgVector3f axis{0, 0, 0};
    (iAxis == 0 ? axis.x : iAxis == 1 ? axis.y : axis.z) = 1.0f;
    TsgQuaternionf q;
    q.FromAxisAngle(fAngle, axis);
    return q;
}

// A quaternion and its negative describe the same rotation, so the absolute dot product is
// compared with 1.
void expectSameRotation(const TsgQuaternionf& a, const TsgQuaternionf& b, const std::string& sWhat)
{
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, 1e-5f)
        << sWhat << ": " << a.w << " " << a.x << " " << a.y << " " << a.z << " against " << b.w << " " << b.x << " "
        << b.y << " " << b.z;
}

TEST(TsgIVector3Kiro, PartsDriveTheComponentsAndAMissingPartKeepsItsValue)
{
    KiroHost host;
    TsgObject target;
    // The -1 values appear in no expected result, so a component left unwritten is noticed.
    TsgVector3f vField{-1, -1, -1};
    target.InsertField(PARAM, &vField);
    TsgIVector3KiroController composite;
    composite.SetObject(&target);
    composite.SetParamId(PARAM);
    composite.SetFlag(1);
    // Y has no part yet, so this stored value is what must reach the field.
    composite.SetY(7.5f);
    addPart(host, composite, 0, 0.0f, 10.0f);
    addPart(host, composite, 2, 4.0f, -4.0f);
    // At a quarter of the track X is 0 + 10 * 0.25 = 2.5 and Z is 4 - 8 * 0.25 = 2.
    composite.Update(0.25f);
    EXPECT_FLOAT_EQ(vField.x, 2.5f);
    EXPECT_FLOAT_EQ(vField.y, 7.5f);
    EXPECT_FLOAT_EQ(vField.z, 2.0f);
    EXPECT_FLOAT_EQ(composite.GetX(), 2.5f);
    addPart(host, composite, 1, 100.0f, 200.0f);
    composite.Update(1.0f);
    EXPECT_FLOAT_EQ(vField.x, 10.0f);
    EXPECT_FLOAT_EQ(vField.y, 200.0f);
    EXPECT_FLOAT_EQ(vField.z, -4.0f);
    // Disabled: neither the parts nor the field move.
    composite.SetFlag(0);
    // At time 0 an active X part would bring the value back to 0; staying at 10 shows that nothing
    // was sampled.
    composite.Update(0.0f);
    EXPECT_FLOAT_EQ(vField.x, 10.0f);
    EXPECT_FLOAT_EQ(composite.GetX(), 10.0f);
}

TEST(TsgIVector3Kiro, WritesOnlyAThreeFloatFieldAndOnlyItsOwnIds)
{
    KiroHost host;
    TsgObject target;
    // The floats behind f act as guards: writing a three-float vector to a field registered as one
    // float would run into them.
    struct Guarded {
        float f = 3.0f;
        float afAfter[2] = {5.0f, 6.0f};
    } guarded;
    target.InsertField(PARAM, &guarded.f);  // a float, not a vector
    TsgIVector3KiroController composite;
    composite.SetObject(&target);
    composite.SetParamId(PARAM);
    composite.SetFlag(1);
    composite.SetX(1);
    composite.Update(0.0f);
    EXPECT_EQ(guarded.f, 3.0f);
    EXPECT_EQ(guarded.afAfter[0], 5.0f);
    // A part with ID 995 finds no field of the composite.
    TsgFloatKiroController* pStray = addPart(host, composite, 1, 8.0f, 8.0f);
    pStray->SetParamId(995);
    // The stray part gets a track of its own with the value 8 under the new ID. Y staying 0 is
    // thus due to the unknown field ID and not to a part without data.
    host.provider.Add(pStray->GetId(), 995, FloatParameterC::create(nullptr, "p", 8, 0, 0, true, 0, 0, 0.01f));
    composite.Update(0.0f);
    EXPECT_EQ(composite.GetY(), 0.0f);
    EXPECT_EQ(composite.FindExtraData(995).m_pAddress, nullptr);
    // 993 is Y, within the range of the three components, and is offered as a single float.
    EXPECT_NE(composite.FindExtraData(993).m_pAddress, nullptr);
    EXPECT_EQ(composite.FindExtraData(993).m_eKind, TsgFieldKind::Float);
}

TEST(TsgIVector3Kiro, PartsThatLeadBackToTheCompositeEndTheUpdateAndTheRange)
{
    TsgObject target;
    TsgVector3f vField;
    target.InsertField(PARAM, &vField);
    TsgSmartPointer<TsgIVector3KiroController> spA = new TsgIVector3KiroController;
    TsgSmartPointer<TsgIVector3KiroController> spB = new TsgIVector3KiroController;
    for (auto* p : {spA.Get(), spB.Get()}) {
        p->SetFlag(1);
        p->SetObject(&target);
        p->SetParamId(PARAM);
    }
    spA->SetX(1);
    // Two loops: A holds itself as its X part, and A leads to B, which leads back to A. Both
    // Update and ComputeTimeRange must return instead of recursing without end, and A still writes
    // its own X.
    spA->GetParts()[0] = spA.Get();
    spA->GetParts()[1] = spB.Get();
    spB->GetParts()[2] = spA.Get();
    spA->Update(0.0f);
    EXPECT_FLOAT_EQ(vField.x, 1.0f);
    spA->ComputeTimeRange();
    // An empty range is expressed as a minimum above the maximum, so it cannot be confused with a
    // range of a single time.
    EXPECT_GT(spA->GetMinTime(), spA->GetMaxTime()) << "no part with keys: an empty range";
}

TEST(TsgEulerKiro, EveryOrderingComposesItsAxesInTurn)
{
    // Angles of X, Y and Z; the rotation applied first is the rightmost
    // factor of the product.
    const float afAngles[3] = {0.3f, -0.7f, 1.1f};
    // A row lists axis indices in the order they are applied; row 3, for example, is Y, then X,
    // then Z.
    const std::uint8_t aOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    // Runs past the six real orderings to 6 and 7, which must compose like ordering 0.
    for (std::uint8_t uOrdering = 0; uOrdering < 8; ++uOrdering) {
        const std::uint8_t* a = aOrders[uOrdering < 6 ? uOrdering : 0];
        // Builds the expected product by hand, with the axis applied first on the right.
        const TsgQuaternionf kHand = axisQuat(a[2], afAngles[a[2]]) * axisQuat(a[1], afAngles[a[1]]) *
                                     axisQuat(a[0], afAngles[a[0]]);
        TsgQuaternionf q;
        q.FromRotationMatrix(TsgEulerKiroController::ComposeRotation(uOrdering, afAngles));
        expectSameRotation(q, kHand, "ordering " + std::to_string(uOrdering));
    }
}

TEST(TsgEulerKiro, DegreePartsTurnTheTargetInTwoOrders)
{
    struct Case {
        std::uint8_t uOrdering;
        float afDegrees[3];
        TsgQuaternionf kExpected;
    };
    // The sine and cosine of 45 degrees, the half angle of a 90 degree turn. Components are listed
    // as w, x, y, z.
    const float h = std::sqrt(0.5f);
    const Case aCases[] = {
        {0, {90, 0, 0}, {h, h, 0, 0}},
        {0, {90, 90, 0}, {0.5f, 0.5f, 0.5f, -0.5f}},  // X, then Y
        {3, {90, 90, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},   // Y, then X
        {7, {90, 90, 0}, {0.5f, 0.5f, 0.5f, -0.5f}},  // as ordering 0
    };
    for (const Case& c : aCases) {
        KiroHost host;
        TsgObject target;
        TsgQuaternionf qField;
        target.InsertField(PARAM, &qField);
        TsgEulerKiroController composite;
        composite.SetObject(&target);
        composite.SetParamId(PARAM);
        composite.SetFlag(1);
        // Set directly through the reference, which accepts 7, a value that a loaded record may
        // not carry.
        composite.GetOrdering() = c.uOrdering;
        for (int i = 0; i < 3; ++i) {
            // The player holds degrees; at 0.5 s the track is half way to
            // twice the wanted angle.
            addPart(host, composite, i, 0.0f, 2.0f * c.afDegrees[i], TsgFloatKiroController::ANGLE);
        }
        // The tracks run from 0 to twice the angle within one second, so half a second gives
        // exactly the wanted degrees.
        composite.Update(0.5f);
        expectSameRotation(qField, c.kExpected, "ordering " + std::to_string(c.uOrdering));
        // The composite keeps radians although the track holds degrees: 90 becomes about 1.5708.
        EXPECT_NEAR(composite.GetX(), c.afDegrees[0] * TsgMath::PI / 180.0f, 1e-6f);
    }
}

TEST(TsgKiroComposite, TimeRangeIsTheUnionOfThePartsAndLabelsNameTheAxis)
{
    TsgEulerKiroController composite;
    composite.ComputeTimeRange();
    EXPECT_GT(composite.GetMinTime(), composite.GetMaxTime()) << "no part: an empty range";
    // The earliest start is 0 and the latest end is 3, and they come from different parts, so
    // taking a single part's range would fail.
    const float aSpans[3][2] = {{0.0f, 2.0f}, {1.0f, 3.0f}, {0.5f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        auto* pPart = new TsgFloatKiroController;
        composite.AttachController(pPart);
        composite.GetParts()[static_cast<std::size_t>(i)] = pPart;
        auto* pKeys = new TsgKiroRawKeys(TsgKiroValueShape::Scalar, 1);
        // Two records, because a part's span is read from its first and last key times.
        pKeys->AddRecord();
        pKeys->AddRecord();
        pKeys->SetTime(0, aSpans[i][0]);
        pKeys->SetTime(1, aSpans[i][1]);
        pPart->SetRawKeys(pKeys);
    }
    composite.ComputeTimeRange();
    EXPECT_EQ(composite.GetMinTime(), 0.0f);
    EXPECT_EQ(composite.GetMaxTime(), 3.0f);
    // The per-axis accessors hand out the keys of the part in the matching slot, here slot 1 for
    // Y.
    EXPECT_EQ(composite.GetRawKeysY(), TsgObject::CastTo<TsgFloatKiroController>(composite.GetParts()[1])->GetRawKeys());
    composite.SetTypeZ(3);
    EXPECT_EQ(composite.GetTypeZ(), 3);
    // An unnamed composite is shown as "?" in the label.
    EXPECT_STREQ(composite.GetComponentLabel(0), "? X");
    composite.SetName("wing");
    EXPECT_STREQ(composite.GetComponentLabel(2), "wing Z");
    EXPECT_STREQ(composite.GetComponentLabel(3), "");
    composite.SetName(std::string(400, 'n').c_str());
    // A long name is cut so that the whole label, axis included, holds at most 255 characters.
    EXPECT_EQ(std::strlen(composite.GetComponentLabel(1)), 255u);
    TsgIVector3KiroController other;
    // With no parts the accessors fall back to null and 0 instead of following an empty slot.
    EXPECT_EQ(other.GetRawKeys(), nullptr);
    EXPECT_EQ(other.GetTypeX(), 0);
}

TEST(TsgKiroComposite, RecordsRoundTripWithTheirParts)
{
    auto* pEuler = new TsgEulerKiroController;
    pEuler->SetName("e");
    pEuler->GetOrdering() = 5;
    pEuler->SetX(0.1f);
    pEuler->SetY(0.2f);
    pEuler->SetZ(0.3f);
    auto* pPart = new TsgFloatKiroController;
    pPart->SetName("ex");
    pEuler->AttachController(pPart);
    pEuler->GetParts()[0] = pPart;
    auto spLoaded = roundTrip(pEuler);
    auto* pLoaded = TsgObject::CastTo<TsgEulerKiroController>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetOrdering(), 5);
    EXPECT_FLOAT_EQ(pLoaded->GetZ(), 0.3f);
    // The part travels with the composite's record, and its slot must refer to the loaded copy.
    ASSERT_NE(pLoaded->GetParts()[0], nullptr);
    EXPECT_STREQ(pLoaded->GetParts()[0]->GetName(), "ex");
    const TsgStringTreePtr pTree = pLoaded->BuildStringTree(true);
    // The Euler kind adds a line for its ordering. The vector kind below has no such field and
    // yields one string only.
    EXPECT_EQ(pTree->GetStringCount(), 2);
    EXPECT_EQ(std::string(pTree->GetString(1)), "ordering = 5");

    auto* pVector = new TsgIVector3KiroController;
    pVector->SetX(-1);
    pVector->SetZ(4);
    auto spVector = roundTrip(pVector);
    auto* pLoadedVector = TsgObject::CastTo<TsgIVector3KiroController>(spVector.Get());
    ASSERT_NE(pLoadedVector, nullptr);
    EXPECT_FLOAT_EQ(pLoadedVector->GetX(), -1.0f);
    EXPECT_FLOAT_EQ(pLoadedVector->GetZ(), 4.0f);
    // The three slots exist even though no part was ever set.
    EXPECT_EQ(pLoadedVector->GetParts().size(), 3u);
    EXPECT_EQ(pLoadedVector->BuildStringTree(true)->GetStringCount(), 1);
}

// The Kiro part with three empty part links, then the kind's own fields.
StreamBytes& compositeHead(StreamBytes& bytes, const char* sClass)
{
    // Writes the part common to both kinds and returns the same builder, so a caller can chain the
    // kind's own fields straight behind it.
    bytes.TopLevel().Object(sClass, 1, "c", 9, 0, 1);
    bytes.I32(0).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).I32(1).U32(0).U32(0);
    return bytes.I32(1).I32(0).I32(0).U8(0).U32(PARAM).I32(3).U32(0).U32(0).U32(0);
}

TEST(TsgKiroComposite, RecordsFromTheLayoutTable)
{
    StreamBytes euler;
    // The ordering is a single byte in front of the three angles, while the vector kind goes
    // directly to its components.
    compositeHead(euler, "TsgEulerKiroController").U8(4).F32(0.25f).F32(0.5f).F32(-1.0f);
    StreamBytes vector;
    compositeHead(vector, "TsgIVector3KiroController").F32(1.5f).F32(-2.0f).F32(3.25f);
    for (const StreamBytes* pBytes : {&euler, &vector}) {
        TsgStream stream;
        ASSERT_TRUE(stream.LoadFromBuffer(0, pBytes->size(), pBytes->data()));
        std::vector<std::uint8_t> aSaved;
        ASSERT_TRUE(stream.SaveToBuffer(aSaved));
        // Saving must reproduce the hand-written bytes exactly, so a field read in the wrong order
        // or dropped shows up here.
        EXPECT_EQ(aSaved, pBytes->bytes());
        // GetStreamedSize does not count the marker in front of a top-level object, so it is added
        // before comparing with the buffer.
        EXPECT_EQ(stream.GetObjectAt(0)->GetStreamedSize() + TsgStream::TOP_LEVEL_MARKER_SIZE, aSaved.size());
    }
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, euler.size(), euler.data()));
    auto* pEuler = TsgObject::CastTo<TsgEulerKiroController>(stream.GetObjectAt(0));
    ASSERT_NE(pEuler, nullptr);
    EXPECT_EQ(pEuler->GetOrdering(), 4);
    EXPECT_FLOAT_EQ(pEuler->GetX(), 0.25f);
    EXPECT_FLOAT_EQ(pEuler->GetY(), 0.5f);
    EXPECT_FLOAT_EQ(pEuler->GetZ(), -1.0f);
    TsgStream vectorStream;
    ASSERT_TRUE(vectorStream.LoadFromBuffer(0, vector.size(), vector.data()));
    auto* pVector = TsgObject::CastTo<TsgIVector3KiroController>(vectorStream.GetObjectAt(0));
    ASSERT_NE(pVector, nullptr);
    EXPECT_FLOAT_EQ(pVector->GetY(), -2.0f);
    EXPECT_FLOAT_EQ(pVector->GetZ(), 3.25f);
}

TEST(TsgKiroComposite, MalformedRecordsFailTheLoad)
{
    struct Case {
        const char* sWhat;
        StreamBytes bytes;
    };
    std::vector<Case> aCases;
    // The returned reference points into the vector's last element and is valid only until the
    // next push_back, so the fields of a case have to be chained on in the same statement.
    auto add = [&aCases](const char* sWhat, const char* sClass) -> StreamBytes& {
        aCases.push_back({sWhat, {}});
        return compositeHead(aCases.back().bytes, sClass);
    };
    // Valid orderings are 0 to 5, so 6 is the first one refused. Composing accepts it as ordering
    // 0, but loading does not.
    add("unknown ordering", "TsgEulerKiroController").U8(6).F32(0).F32(0).F32(0);
    add("ordering 255", "TsgEulerKiroController").U8(255).F32(0).F32(0).F32(0);
    // Two of the three angles, so the record ends four bytes early.
    add("Euler angles cut", "TsgEulerKiroController").U8(1).F32(0).F32(0);
    // Two floats and one stray byte: 9 bytes where 12 are needed, ending in the middle of a value.
    add("vector cut", "TsgIVector3KiroController").F32(0).F32(0).U8(0);
    for (Case& c : aCases) {
        TsgStream stream;
        EXPECT_FALSE(stream.LoadFromBuffer(0, c.bytes.size(), c.bytes.data())) << c.sWhat;
        // A failed load must leave no half-read object in the stream.
        EXPECT_EQ(stream.GetObjectCount(), 0) << c.sWhat;
    }
}

}  // namespace
