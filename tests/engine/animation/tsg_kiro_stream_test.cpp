/*
 * Saves and reloads each kind of controller with each key type, then loads streams written by
 * hand, both malformed and merely odd. filledKeys is deterministic, so the round-trip checks
 * rebuild the expected records instead of keeping the saved ones. The hand-written streams start
 * with the common fields from kiroFields, to which each case appends the fields of its kind in the
 * order the loader reads them. Two last tests cover the debug tree and the conversion of raw keys
 * to degrees.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/animation/tsg_color_rgb_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/animation/tsg_vector3_kiro_controller.h"
#include "player/sdk/float_parameter.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tsg_kiro_fixture.h"

namespace {

// Raw keys with every byte set, so a round trip shows each one survives.
TsgKiroRawKeys* filledKeys(TsgKiroValueShape eShape, int iKeyType, int iCount)
{
    auto* pKeys = new TsgKiroRawKeys(eShape, iKeyType);
    for (int i = 0; i < iCount; ++i) {
        std::uint8_t* p = pKeys->AddRecord();
        for (std::size_t b = 0; b < pKeys->GetLayout().uSize; ++b) {
            // Record 0 starts at 1 and record 1 at 32, so swapped records are noticed. With at
            // most four records the largest byte stays below 256, so none wraps round to zero.
            p[b] = static_cast<std::uint8_t>(i * 31 + b + 1);
        }
    }
    return pKeys;
}

template <class T>
void setCommon(T* p, int iKeyType)
{
    p->SetName("ctl");
    p->SetFlag(1);
    p->SetType(iKeyType);
    // The two ends get different values, so a load that swaps them fails.
    p->SetOutOfRangeType(0, 2);
    p->SetOutOfRangeType(1, 3);
    p->SetExposed(true);
    p->SetParamId(1026);
}

template <class T>
void checkCommon(TsgObject* pLoaded, int iKeyType, int iCount, TsgKiroValueShape eShape)
{
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    auto* p = TsgObject::CastTo<T>(pLoaded);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetType(), iKeyType);
    EXPECT_EQ(p->GetOutOfRangeType(0), 2);
    EXPECT_EQ(p->GetOutOfRangeType(1), 3);
    EXPECT_TRUE(p->IsExposed());
    EXPECT_EQ(p->GetParamId(), 1026u);
    EXPECT_EQ(p->GetFlag(), 1);
    ASSERT_NE(p->GetRawKeys(), nullptr);
    ASSERT_EQ(p->GetRawKeys()->GetCount(), iCount);
    std::unique_ptr<TsgKiroRawKeys> pExpected(filledKeys(eShape, iKeyType, iCount));
    for (int i = 0; i < iCount; ++i) {
        // Compared as bytes, since the fill pattern is not meant to form sensible floats and the
        // flags have to match too.
        EXPECT_EQ(std::memcmp(p->GetRawKeys()->GetRecord(i), pExpected->GetRecord(i), pExpected->GetLayout().uSize),
                  0);
    }
}

// Types 0 to 3 are the ones that have a record size. Each kind gets its own block, because the
// fields it adds to the common part differ.
TEST(TsgKiroStream, EveryKindRoundTripsEveryKeyType)
{
    for (int iType = 0; iType < 4; ++iType) {
        {
            auto* p = new TsgFloatKiroController;
            setCommon(p, iType);
            p->SetValueKind(TsgFloatKiroController::ANGLE);
            p->SetRawKeys(filledKeys(TsgKiroValueShape::Scalar, iType, 3));
            auto spLoaded = roundTrip(p);
            checkCommon<TsgFloatKiroController>(spLoaded.Get(), iType, 3, TsgKiroValueShape::Scalar);
            EXPECT_EQ(TsgObject::CastTo<TsgFloatKiroController>(spLoaded.Get())->GetValueKind(), 1);
        }
        {
            auto* p = new TsgIntKiroController;
            setCommon(p, iType);
            p->SetValueKind(TsgIntKiroController::ENUMERATION);
            p->AddLabel(4, "four");
            // A negative value and an empty text are both legal in a label and must survive the
            // trip.
            p->AddLabel(-1, "");
            p->SetRawKeys(filledKeys(TsgKiroValueShape::Scalar, iType, 2));
            auto spLoaded = roundTrip(p);
            checkCommon<TsgIntKiroController>(spLoaded.Get(), iType, 2, TsgKiroValueShape::Scalar);
            auto* pInt = TsgObject::CastTo<TsgIntKiroController>(spLoaded.Get());
            EXPECT_EQ(pInt->GetValueKind(), 1);
            ASSERT_EQ(pInt->GetLabelCount(), 2);
            EXPECT_EQ(pInt->GetLabelValue(0), 4);
            EXPECT_EQ(pInt->GetLabelText(0), "four");
            EXPECT_EQ(pInt->GetLabelValue(1), -1);
            EXPECT_EQ(pInt->GetLabelText(1), "");
        }
        {
            auto* p = new TsgColorRGBKiroController;
            setCommon(p, iType);
            p->SetRawKeys(filledKeys(TsgKiroValueShape::Color, iType, 2));
            // The temporary from roundTrip lives to the end of this statement, so the loaded
            // object outlasts the checks.
            checkCommon<TsgColorRGBKiroController>(roundTrip(p).Get(), iType, 2, TsgKiroValueShape::Color);
        }
        {
            auto* p = new TsgVector2KiroController;
            setCommon(p, iType);
            p->SetRawKeys(filledKeys(TsgKiroValueShape::Vector2, iType, 1));
            checkCommon<TsgVector2KiroController>(roundTrip(p).Get(), iType, 1, TsgKiroValueShape::Vector2);
        }
        {
            auto* p = new TsgVector3KiroController;
            setCommon(p, iType);
            p->SetRawKeys(filledKeys(TsgKiroValueShape::Vector3, iType, 4));
            checkCommon<TsgVector3KiroController>(roundTrip(p).Get(), iType, 4, TsgKiroValueShape::Vector3);
        }
    }
}

// Having no raw keys and having raw keys without records are different states, and the stream
// keeps them apart: only the second writes a count, which accounts for the 4 bytes. A bare
// controller therefore loads with a null pointer, not an empty set.
TEST(TsgKiroStream, WithoutRawKeysTheRecordHoldsOneByte)
{
    TsgSmartPointer<TsgVector3KiroController> spBare = new TsgVector3KiroController;
    TsgSmartPointer<TsgVector3KiroController> spKeyed = new TsgVector3KiroController;
    spKeyed->SetRawKeys(new TsgKiroRawKeys(TsgKiroValueShape::Vector3, 1));
    EXPECT_EQ(savedSize(spKeyed.Get()) - savedSize(spBare.Get()), 4u);  // the count
    auto spLoaded = roundTrip(spBare.Get());
    ASSERT_TRUE(spLoaded);
    EXPECT_EQ(TsgObject::CastTo<TsgVector3KiroController>(spLoaded.Get())->GetRawKeys(), nullptr);
}

TEST(TsgKiroStream, PartsAreLinkedAndSaved)
{
    auto* pOwner = new TsgFloatKiroController;
    auto* pPart = new TsgFloatKiroController;
    pPart->SetName("x axis");
    ASSERT_TRUE(pOwner->AttachController(pPart));  // keeps the part alive
    EXPECT_EQ(pPart->GetObject(), pOwner);
    // The list may hold null, and the empty slot has to keep its place after loading.
    pOwner->GetParts() = {pPart, nullptr};
    auto spLoaded = roundTrip(pOwner);
    auto* pLoaded = TsgObject::CastTo<TsgFloatKiroController>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    ASSERT_EQ(pLoaded->GetParts().size(), 2u);
    ASSERT_NE(pLoaded->GetParts()[0], nullptr);
    EXPECT_STREQ(pLoaded->GetParts()[0]->GetName(), "x axis");
    EXPECT_EQ(pLoaded->GetParts()[1], nullptr);
    // The part is reachable both as a part and as an attached controller, and loading must give
    // one object for both, not two copies.
    EXPECT_EQ(pLoaded->GetParts()[0], pLoaded->GetFirstController());
}

// A Kiro record after its TsgObject part, up to the kind's own fields.
StreamBytes& kiroFields(StreamBytes& bytes, std::int32_t iKeyType, std::int32_t iParts)
{
    bytes.I32(0).F32(0.0f).F32(1.0f).F32(0.0f).F32(1.0f).I32(1).U32(0).U32(0);
    // Only the part count is written, never the parts, so a caller that passes a nonzero iParts
    // gets a record whose parts are absent. The same StreamBytes is returned to let the caller
    // chain the fields of its kind.
    return bytes.I32(iKeyType).I32(0).I32(0).U8(0).U32(1025).I32(iParts);
}

TEST(TsgKiroStream, MalformedRecordsFailTheLoad)
{
    struct Case {
        const char* sWhat;
        StreamBytes bytes;
    };
    std::vector<Case> aCases;
    // The reference returned points into aCases and is good only until the next add, whose
    // push_back may move the elements. Each case below therefore completes its chain in one
    // statement.
    auto add = [&aCases](const char* sWhat, const std::string& sClass) -> StreamBytes& {
        aCases.push_back({sWhat, {}});
        aCases.back().bytes.TopLevel().Object(sClass, 1, "k");
        return aCases.back().bytes;
    };
    kiroFields(add("negative key count", "TsgFloatKiroController"), 1, 0).I32(0).U8(1).I32(-1);
    // Three scalar records need 24 bytes, but only one of 8 follows.
    kiroFields(add("key count past the end", "TsgFloatKiroController"), 1, 0).I32(0).U8(1).I32(3).F32(0).F32(1);
    // At 96 bytes a record this count comes to about 206 GB, a product that does not fit in 32
    // bits.
    kiroFields(add("huge key count", "TsgVector3KiroController"), 3, 0).U8(1).I32(0x7FFFFFFF);
    // Type 9 has no record size, so even a single key cannot be read.
    kiroFields(add("keys of a type that has none", "TsgColorRGBKiroController"), 9, 0).U8(1).I32(1).F32(0).F32(0);
    kiroFields(add("part count past the end", "TsgVector2KiroController"), 1, 1000).U8(0);
    kiroFields(add("negative part count", "TsgVector2KiroController"), 1, -2).U8(0);
    kiroFields(add("label count past the end", "TsgIntKiroController"), 1, 0).U8(0).I32(1).I32(40);
    // One label with value 1 announces 500 bytes of text, and none are there.
    kiroFields(add("label text past the end", "TsgIntKiroController"), 1, 0).U8(0).I32(1).I32(1).I32(1).I32(500);
    for (Case& c : aCases) {
        // The stray bytes put some data behind each record, but too little to satisfy the counts
        // that run past the end.
        c.bytes.Raw("abcd", 4);
        TsgStream stream;
        EXPECT_FALSE(stream.LoadFromBuffer(0, c.bytes.size(), c.bytes.data())) << c.sWhat;
        // A failed load must leave no partly read object behind.
        EXPECT_EQ(stream.GetObjectCount(), 0) << c.sWhat;
    }
}

// The counterpart of the type 9 case above: with a count of zero no record size is needed, so the
// unknown type does no harm and the controller gets an empty set of keys.
TEST(TsgKiroStream, BadKeyTypeWithoutKeysLoads)
{
    StreamBytes bytes;
    kiroFields(bytes.TopLevel().Object("TsgFloatKiroController", 1), 9, 0).I32(0).U8(1).I32(0);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* p = TsgObject::CastTo<TsgFloatKiroController>(stream.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetRawKeys(), nullptr);
    EXPECT_EQ(p->GetRawKeys()->GetCount(), 0);
}

TEST(TsgKiroStream, RepeatedLabelKeepsItsFirstText)
{
    StreamBytes bytes;
    kiroFields(bytes.TopLevel().Object("TsgIntKiroController", 1), 1, 0).U8(0).I32(1).I32(3);
    // Three labels are announced: 1 with "one", 1 again with "uno", and 2 with a text length of
    // -4. The repeat is dropped, leaving two, and the negative length reads as an empty text
    // instead of failing the load.
    bytes.I32(1).Str("one").I32(1).Str("uno").I32(2).I32(-4);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* p = TsgObject::CastTo<TsgIntKiroController>(stream.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetValueKind(), 1);
    ASSERT_EQ(p->GetLabelCount(), 2);
    EXPECT_EQ(p->GetLabelText(0), "one");
    EXPECT_EQ(p->GetLabelValue(1), 2);
    EXPECT_EQ(p->GetLabelText(1), "");
    // An index past the end gives an empty text and the value 0.
    EXPECT_EQ(p->GetLabelText(5), "");
    EXPECT_EQ(p->GetLabelValue(5), 0);
    EXPECT_FALSE(p->RemoveLabel(5));
    EXPECT_TRUE(p->RemoveLabel(0));
    // Removal closes the gap, so label 2 moves down to index 0.
    EXPECT_EQ(p->GetLabelValue(0), 2);
    // The value is already present, so the call is refused, although the text of that label is
    // empty.
    EXPECT_FALSE(p->AddLabel(2, "two"));
}

TEST(TsgKiroStream, DebugTreeCountsRawAndPlayerKeys)
{
    KiroHost host;
    TsgSmartPointer<TsgFloatKiroController> sp = new TsgFloatKiroController;
    sp->SetName("fade");
    sp->SetParamId(7);
    sp->SetRawKeys(filledKeys(TsgKiroValueShape::Scalar, 1, 3));
    auto pTree = sp->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(1), "raw key count = 3");
    EXPECT_STREQ(pTree->GetString(2), "kiro key count = 0");
    // The provider files tracks under the controller's ID and parameter ID, so both must match for
    // the tree to find the player keys. Before this call it finds none and reports 0.
    FloatParameterC* pParam =
        host.provider.Add(sp->GetId(), 7, FloatParameterC::create(nullptr, "p", 0.0f, 0, 0, true, 0, 0, 0.1f));
    setKeys(pParam, {{0, {1.0f}}, {10, {2.0f}}});
    // The tree holds finished strings, so it is built again to show the new count.
    pTree = sp->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(2), "kiro key count = 2");
    ASSERT_EQ(pTree->GetChildCount(), 1);
    ASSERT_TRUE(pTree->ExpandChild(0));
    TsgStringTree* pBase = pTree->GetChild(0);
    EXPECT_STREQ(pBase->GetString(4), "exposed = false");
    EXPECT_STREQ(pBase->GetString(5), "param ID = 7");
}

// Values and tangent heights are scaled by 180 / pi, turning pi into 180 and 1 into 57.29578. The
// tangent's x is a position in time and stays at 0.5.
TEST(TsgKiroStream, ConvertRawKeysToDegreesOnlyForAngles)
{
    TsgFloatKiroController controller;
    auto* pKeys = new TsgKiroRawKeys(TsgKiroValueShape::Scalar, 3);
    controller.SetRawKeys(pKeys);
    pKeys->AddRecord();
    pKeys->SetValue(0, 0, 3.14159265f);
    pKeys->SetOutTangent(0, 0, 0.5f, 1.0f);
    // For a value kind other than ANGLE the call still returns true and leaves the keys alone.
    EXPECT_TRUE(controller.ConvertRawKeysToDegrees());
    EXPECT_EQ(pKeys->GetValue(0, 0), 3.14159265f);
    controller.SetValueKind(TsgFloatKiroController::ANGLE);
    EXPECT_TRUE(controller.ConvertRawKeysToDegrees());
    EXPECT_NEAR(pKeys->GetValue(0, 0), 180.0f, 0.0001f);
    EXPECT_NEAR(pKeys->GetOutY(0, 0), 57.29578f, 0.0001f);
    EXPECT_EQ(pKeys->GetOutX(0, 0), 0.5f);
}

}  // namespace
