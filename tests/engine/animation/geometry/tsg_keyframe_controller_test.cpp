/*
 * Checks keyframe animation from keys to node: Update maps a time into the controller's interval,
 * finds the surrounding keys and writes the interpolated translation, rotation or scale to the
 * target, which the tests compare with values worked out by hand. The key search keeps an index
 * between calls, so some tests take a fresh controller per value while others reuse one on
 * purpose. The stream tests assemble records byte by byte, where a flag byte chooses between one
 * time array shared by three channels and a separate key list per channel, then load them or
 * expect the load to fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_math.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// A node driven by a fresh controller over [min, max] with the repeat type.
struct Driven {
    TsgSmartPointer<TsgNode> spNode = new TsgNode;
    TsgKeyframeController* pController = new TsgKeyframeController;

    // The interval is set before any Update, because the controller maps the time into [fMin,
    // fMax] ahead of the key search. Keys are left to the test, so a Driven without keys leaves
    // the node's transform as it was.
    Driven(float fMin, float fMax, std::int32_t iRepeat = TsgController::CLAMP)
    {
        pController->SetMinTime(fMin);
        pController->SetMaxTime(fMax);
        pController->SetRepeatType(iRepeat);
        spNode->AttachController(pController);
    }
    // Reads the result back from the node instead of the controller, so it covers both the
    // interpolation and the write to the target. Calls on one Driven share the controller's cached
    // key index.
    float x(float fTime)
    {
        pController->Update(fTime);
        return spNode->GetLocalTranslate().x;
    }
};

// x of the keys (0, 0), (1, 10), (2, 30), interpolated by hand.
float handX(float t)
{
    if (t <= 0.0f) {
        return 0.0f;
    }
    if (t >= 2.0f) {
        return 30.0f;
    }
    return t < 1.0f ? 10.0f * t : 10.0f + 20.0f * (t - 1.0f);
}

// These are the keys handX describes; a change to one needs the same change in the other. The
// uneven steps of 10 and 20 make a value from the wrong segment show up.
void giveXKeys(TsgKeyframeController& c)
{
    c.SetTranslateKeys({0.0f, 1.0f, 2.0f}, {{0, 0, 0}, {10, 0, 0}, {30, 0, 0}});
}

// Switches the controller off from its constructor by setting the inherited m_bActive, so that a
// test can attach and update a controller that is inactive from the start.
class IdleKeyframeController : public TsgKeyframeController {
public:
    IdleKeyframeController() { m_bActive = false; }
};

// Writes the object header and the fields common to controllers, then returns the same builder, so
// the caller can chain the keyframe bytes straight on: the flag byte, then the counts and keys.
// The last address is the target, left at 0 here.
StreamBytes& controllerPart(StreamBytes& bytes, std::uint32_t uAddress)
{
    bytes.Object("TsgKeyframeController", uAddress);
    return bytes.I32(TsgController::CLAMP).F32(0.0f).F32(2.0f).F32(0.0f).F32(1.0f).I32(1).U32(0).U32(0);
}

bool loads(const StreamBytes& bytes, TsgStream& stream)
{
    return stream.LoadFromBuffer(0, bytes.size(), bytes.data());
}

}  // namespace

TEST(TsgKeyframeController, TranslationAtAndBetweenKeysWithClamping)
{
    struct Case {
        float fTime;
        float fX;
    };
    // The times are out of order and cover both segments, the three keys and both sides of the
    // interval. A new Driven per case means no cached index carries over, so a failure points at
    // the interpolation or the clamping.
    for (const Case& c : {Case{1.5f, 20.0f}, Case{5.0f, 30.0f}, Case{-1.0f, 0.0f}, Case{0.5f, 5.0f},
                          Case{1.0f, 10.0f}, Case{2.0f, 30.0f}, Case{0.0f, 0.0f}}) {
        Driven d(0.0f, 2.0f);
        giveXKeys(*d.pController);
        EXPECT_FLOAT_EQ(d.x(c.fTime), c.fX) << "time " << c.fTime;
    }
}

TEST(TsgKeyframeController, DefaultIntervalHoldsTheFirstKey)
{
    // With minimum and maximum both 0, each time collapses to 0, which lies before the first key
    // at 1. Hence 1.5 also gives y = 5, not the 6.5 halfway between the two keys.
    Driven d(0.0f, 0.0f);
    d.pController->SetTranslateKeys({1.0f, 2.0f}, {{4, 5, 6}, {7, 8, 9}});
    for (float t : {-3.0f, 0.0f, 1.5f, 9.0f}) {
        d.pController->Update(t);
        EXPECT_EQ(d.spNode->GetLocalTranslate().y, 5.0f) << t;
    }
}

TEST(TsgKeyframeController, CachedSearchAgreesWithAFreshSearchWhicheverWayTimeMoves)
{
    // One controller reused along a path that walks forward, back, jumps and
    // lands on keys from both sides; each value against the hand curve.
    Driven kept(0.0f, 2.0f);
    giveXKeys(*kept.pController);
    const float afPath[] = {1.5f, 0.5f, 1.5f, 1.0f, 0.25f, 1.0f, 1.99f, 0.0f, 2.0f, 0.75f, 1.25f, 1.0f, 0.5f};
    for (float t : afPath) {
        EXPECT_FLOAT_EQ(kept.x(t), handX(t)) << "time " << t;
    }
}

TEST(TsgKeyframeController, KeySearchReportsThePairAndFraction)
{
    // The gap between the last two keys is 2 instead of 1, so the fraction has to be divided by
    // the length of the segment: time 3 gives (3 - 2) / (4 - 2) = 0.5.
    const float afTimes[] = {0.0f, 1.0f, 2.0f, 4.0f};
    struct Case {
        std::int32_t iLast;
        float fTime;
        std::int32_t i0, i1;
        float u;
        std::int32_t iLastAfter;
    };
    const Case aCases[] = {
        {0, 3.0f, 2, 3, 0.5f, 2},   // forward walk: the lower key is cached
        {3, 0.5f, 0, 1, 0.5f, 1},   // backward walk: the upper key is cached
        {2, 2.0f, 2, 2, 0.0f, 2},   // on the cached key
        {0, 1.0f, 1, 2, 0.0f, 1},   // on a key reached walking forward
        {3, 1.0f, 0, 1, 1.0f, 1},   // the same key reached walking backward
        {2, -1.0f, 0, 0, 0.0f, 0},  // before the first key
        {1, 9.0f, 3, 3, 0.0f, 3},   // after the last key
        {99, 1.5f, 1, 2, 0.5f, 2},  // a cached index out of range is pulled in
    };
    // Key 1 may come back as the pair (1, 2) with fraction 0 or as (0, 1) with fraction 1,
    // depending on the direction of the walk. Both interpolate to the value of key 1, so the pair
    // may differ while the animation does not.
    for (const Case& c : aCases) {
        // The outputs start at -1, a value no case expects, so one that FindKeys leaves unwritten
        // fails the comparison. iLast is both input and output: the search starts from it and
        // stores the key to start from next time.
        std::int32_t iLast = c.iLast, i0 = -1, i1 = -1;
        float u = -1.0f;
        TsgKeyframeController::FindKeys(afTimes, 4, iLast, c.fTime, i0, i1, u);
        EXPECT_EQ(i0, c.i0) << c.fTime << " from " << c.iLast;
        EXPECT_EQ(i1, c.i1) << c.fTime << " from " << c.iLast;
        EXPECT_FLOAT_EQ(u, c.u) << c.fTime << " from " << c.iLast;
        EXPECT_EQ(iLast, c.iLastAfter) << c.fTime << " from " << c.iLast;
    }
}

TEST(TsgKeyframeController, RotationHalfwayIsTheQuarterTurnWithPositiveW)
{
    Driven d(0.0f, 1.0f);
    // Components are in the order w, x, y, z, so the keys are the identity and a half turn about
    // z. Halfway is a quarter turn, with w = z = cos(45 degrees) = sqrt(0.5). The dot product of
    // the keys is 0, so neither sign of the result is nearer; the test settles on positive w.
    d.pController->SetRotateKeys({0.0f, 1.0f}, {{1, 0, 0, 0}, {0, 0, 0, 1}});
    d.pController->Update(0.5f);
    const TsgQuaternionf& q = d.spNode->GetLocalRotate();
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(q.w, h, 1e-5f);
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-5f);
    EXPECT_NEAR(q.z, h, 1e-5f);
}

TEST(TsgKeyframeController, OppositeRotationKeysTurnSmoothlyAndMeetTheLaterKey)
{
    // All four components are equal and nonzero, so p has unit length and its negation differs
    // from it in each component.
    const TsgQuaternionf p(0.5f, 0.5f, 0.5f, 0.5f);
    struct Case {
        const char* sWhat;
        TsgQuaternionf q;
    };
    const Case CASES[] = {
        {"opposite", -p},
        // Short of the half circle by 1e-4 (a dot product of -1 in floats),
        // 2e-3 and 0.05.
        {"nearly opposite", TsgQuaternionf(std::cos(1e-4f), std::sin(1e-4f), 0, 0) * -p},
        {"close to opposite", TsgQuaternionf(std::cos(2e-3f), 0, std::sin(2e-3f), 0) * -p},
        {"near opposite", TsgQuaternionf(std::cos(0.05f), 0, 0, std::sin(0.05f)) * -p},
    };
    // Without hemisphere correction the keys are a whole turn apart.
    constexpr int STEPS = 32;
    // A whole turn spread over 32 steps is about 0.196 radians a step. That is the largest turn an
    // even interpolation makes between two samples; a jump to the other side exceeds it.
    const float fStep = 2.0f * TsgMath::PI / STEPS;
    // The angle between two rotations is twice the arc cosine of their dot product. The absolute
    // value makes q and -q count as the same rotation, and the cap at 1 keeps a product rounded
    // slightly above 1 from turning acos into NaN.
    auto turnBetween = [](const TsgQuaternionf& a, const TsgQuaternionf& b) {
        return 2.0f * std::acos(std::min(1.0f, std::fabs(a.Dot(b))));
    };
    for (const Case& c : CASES) {
        Driven d(0.0f, 1.0f);
        d.pController->SetRotateKeys({0.0f, 1.0f}, {p, c.q});
        // Starting from p means the sample at i = 0 is also held to the step limit, measured from
        // the first key.
        TsgQuaternionf kPrevious = p;
        int iBad = 0;
        for (int i = 0; i <= STEPS; ++i) {
            d.pController->Update(static_cast<float>(i) / STEPS);
            const TsgQuaternionf q = d.spNode->GetLocalRotate();
            const bool bUnit = std::fabs(q.Dot(q) - 1.0f) < 1e-4f;
            const bool bSmooth = turnBetween(q, kPrevious) < fStep + 1e-3f;
            // Failures are counted rather than reported per step, giving one message per case. A
            // NaN quaternion is counted too, because its comparison in bUnit is false.
            iBad += bUnit && bSmooth ? 0 : 1;
            kPrevious = q;
        }
        EXPECT_EQ(iBad, 0) << c.sWhat << ": steps off the unit sphere or jumping";
        // After the loop kPrevious holds the sample at time 1, which must be the later key up to
        // sign. Smooth steps alone would not show that the path ends there.
        EXPECT_LT(turnBetween(kPrevious, c.q), 1e-3f) << c.sWhat;
    }
}

TEST(TsgKeyframeController, ScaleIsUniformAndChannelsWithoutKeysStayAsTheyWere)
{
    Driven d(0.0f, 1.0f);
    // Translation and rotation get recognisable values before the update. Channels without keys
    // must keep them, so 7 and 1 have to survive while the scale moves to 2, halfway from 1 to 3.
    d.spNode->SetLocalTranslate({7, 8, 9});
    d.spNode->SetLocalRotate({0, 1, 0, 0});
    d.pController->SetScaleKeys({0.0f, 1.0f}, {1.0f, 3.0f});
    d.pController->Update(0.5f);
    const TsgVector3f& s = d.spNode->GetLocalScale();
    EXPECT_EQ(s.x, 2.0f);
    EXPECT_EQ(s.y, 2.0f);
    EXPECT_EQ(s.z, 2.0f);
    EXPECT_EQ(d.spNode->GetLocalTranslate().x, 7.0f);
    EXPECT_EQ(d.spNode->GetLocalRotate().x, 1.0f);
}

TEST(TsgKeyframeController, WrappedTimeFoldsIntoTheInterval)
{
    Driven d(0.0f, 2.0f, TsgController::WRAP);
    d.pController->SetTranslateKeys({0.0f, 2.0f}, {{0, 0, 0}, {8, 0, 0}});
    // 2.5 lies 0.5 past the end, so it wraps to 0.5, a quarter of the way from 0 to 8. Clamping
    // would have given 8 instead.
    EXPECT_FLOAT_EQ(d.x(2.5f), 2.0f);
}

TEST(TsgKeyframeController, InactiveOrNonSpatialTargetsAreLeftAlone)
{
    TsgSmartPointer<TsgNode> spNode = new TsgNode;
    auto* pIdle = new IdleKeyframeController;
    pIdle->SetMaxTime(2.0f);
    giveXKeys(*pIdle);
    spNode->AttachController(pIdle);
    // At 1.5 an active controller with these keys would move x to 20, so the 0 checked next shows
    // that the update was skipped.
    pIdle->Update(1.5f);
    EXPECT_EQ(spNode->GetLocalTranslate().x, 0.0f);

    // A data container has no transform to write to. Its single integer is checked afterwards to
    // show that the update left the contents alone.
    TsgSmartPointer<TsgSmartIntDataContainer> spData = new TsgSmartIntDataContainer(1);
    auto* pOnData = new TsgKeyframeController;
    giveXKeys(*pOnData);
    spData->AttachController(pOnData);
    EXPECT_FALSE(pOnData->Update(1.0f));  // must neither crash nor write into it
    EXPECT_EQ(spData->GetArray()[0], 0);
}

TEST(TsgKeyframeController, SeparateChannelsSurviveARoundTrip)
{
    TsgSmartPointer<TsgKeyframeController> pController = new TsgKeyframeController;
    pController->SetName("walk");
    pController->SetMaxTime(2.0f);
    giveXKeys(*pController);
    pController->SetRotateKeys({0.0f, 2.0f}, {{1, 0, 0, 0}, {0, 0, 0, 1}});
    pController->SetScaleKeys({0.5f}, {4.0f});
    EXPECT_EQ(savedSize(pController.Get()), pController->GetStreamedSize());
    // The separate form adds a flag byte and a 4-byte count to the base size. Then come three
    // translation keys of 16 bytes (time and three floats), a count, two rotation keys of 20
    // bytes, a count and one scale key of 8 bytes: 48 + 4 + 40 + 4 + 8 = 104 bytes.
    const std::size_t uBase = pController->TsgController::GetStreamedSize() + 1 + 4;
    EXPECT_EQ(pController->GetStreamedSize(), uBase + 3 * 16 + 4 + 2 * 20 + 4 + 8);

    auto* pCopy = new TsgKeyframeController;
    pCopy->SetMaxTime(2.0f);
    giveXKeys(*pCopy);
    pCopy->SetRotateKeys({0.0f, 2.0f}, {{1, 0, 0, 0}, {0, 0, 0, 1}});
    pCopy->SetScaleKeys({0.5f}, {4.0f});
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(pCopy);
    auto* pLoaded = TsgObject::CastTo<TsgKeyframeController>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetTranslateQuantity(), 3);
    EXPECT_EQ(pLoaded->GetRotateQuantity(), 2);
    EXPECT_EQ(pLoaded->GetScaleQuantity(), 1);
    EXPECT_EQ(pLoaded->GetSharedQuantity(), 0);
    TsgSmartPointer<TsgNode> spNode = new TsgNode;
    // The loaded controller is tried on a new node to show that interval and keys both came back:
    // 1.5 gives x = 20, and the single scale key holds 4 away from its own time too.
    pLoaded->SetObject(spNode.Get());
    pLoaded->Update(1.5f);
    EXPECT_FLOAT_EQ(spNode->GetLocalTranslate().x, 20.0f);
    EXPECT_FLOAT_EQ(spNode->GetLocalScale().y, 4.0f);
    // spNode is declared after spLoaded and so is released first; the controller is detached
    // before that happens.
    pLoaded->SetObject(nullptr);
}

TEST(TsgKeyframeController, SharedRecordLoadsThreeChannelsFromOneTimeArray)
{
    StreamBytes bytes;
    bytes.TopLevel();
    // Flag 1 selects the shared form and 2 is the key count. The data is grouped by channel, not
    // by key: both times first, then both translations, rotations and scales.
    controllerPart(bytes, 1).U8(1).I32(2);
    bytes.F32(0.0f).F32(2.0f);                              // times
    bytes.F32(0).F32(0).F32(0).F32(4).F32(6).F32(8);        // translations
    bytes.F32(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1);  // rotations
    bytes.F32(1.0f).F32(3.0f);                              // scales
    TsgStream stream;
    ASSERT_TRUE(loads(bytes, stream));
    auto* pController = TsgObject::CastTo<TsgKeyframeController>(stream.GetObjectAt(0));
    ASSERT_NE(pController, nullptr);
    EXPECT_EQ(pController->GetSharedQuantity(), 2);
    EXPECT_EQ(pController->GetTranslateQuantity(), 2);
    EXPECT_EQ(pController->GetRotateQuantity(), 2);
    EXPECT_EQ(pController->GetScaleQuantity(), 2);
    // A shared key takes 4 bytes of time, 12 of translation, 16 of rotation and 4 of scale, 36 in
    // all, so two keys make 72.
    EXPECT_EQ(pController->GetStreamedSize(), pController->TsgController::GetStreamedSize() + 1 + 4 + 72);

    TsgSmartPointer<TsgNode> spNode = new TsgNode;
    pController->SetObject(spNode.Get());
    // Time 1 is halfway between the keys at 0 and 2, so the three channels show their midpoints: x
    // = 2, z = 4, scale 2 and a quarter turn about z.
    pController->Update(1.0f);
    EXPECT_FLOAT_EQ(spNode->GetLocalTranslate().x, 2.0f);
    EXPECT_FLOAT_EQ(spNode->GetLocalTranslate().z, 4.0f);
    EXPECT_FLOAT_EQ(spNode->GetLocalScale().x, 2.0f);
    EXPECT_NEAR(spNode->GetLocalRotate().z, std::sqrt(0.5f), 1e-5f);
    // The record built above has a target address of 0, so the node is detached before the save
    // for the bytes to match.
    pController->SetObject(nullptr);

    // Saved again, the record keeps its shared form.
    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    EXPECT_EQ(aSaved, bytes.bytes());

    StreamBytes empty;
    empty.TopLevel();
    // In the shared form a negative count loads as no keys. The separate form differs: there a
    // count of -1 fails the load, as the next test shows.
    controllerPart(empty, 1).U8(1).I32(-4);
    TsgStream emptyStream;
    ASSERT_TRUE(loads(empty, emptyStream));
    auto* pEmpty = TsgObject::CastTo<TsgKeyframeController>(emptyStream.GetObjectAt(0));
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty->GetSharedQuantity(), 0);
    EXPECT_EQ(pEmpty->GetTranslateQuantity(), 0);
}

TEST(TsgKeyframeController, MalformedRecordsFailTheLoad)
{
    struct Case {
        const char* sName;
        StreamBytes tail;
    };
    // The tails differ in how they fail. Two shared keys need 72 bytes but get 12, and two scale
    // keys need 16 but get 12. The rotation count of 2^28 at 20 bytes a key comes to 5 * 2^30
    // bytes, more than 32 bits can hold.
    std::vector<Case> aCases;
    aCases.push_back({"shared keys beyond the data", StreamBytes().U8(1).I32(1000000).F32(0)});
    aCases.push_back({"shared keys cut short", StreamBytes().U8(1).I32(2).F32(0).F32(1).F32(0)});
    aCases.push_back({"negative translation count", StreamBytes().U8(0).I32(-1).I32(0).I32(0)});
    aCases.push_back({"rotation count beyond the data", StreamBytes().U8(0).I32(0).I32(0x10000000).I32(0)});
    aCases.push_back({"scale keys cut short", StreamBytes().U8(0).I32(0).I32(0).I32(2).F32(0).F32(1).F32(5)});
    for (const Case& c : aCases) {
        StreamBytes bytes;
        bytes.TopLevel();
        controllerPart(bytes, 1).Raw(c.tail.data(), static_cast<std::size_t>(c.tail.size()));
        TsgStream stream;
        EXPECT_FALSE(loads(bytes, stream)) << c.sName;
        // A failed load must leave the stream without objects, not with a half-read controller.
        EXPECT_EQ(stream.GetObjectCount(), 0) << c.sName;
    }
}

TEST(TsgKeyframeController, DebugTreeListsEveryKey)
{
    TsgSmartPointer<TsgKeyframeController> sp = new TsgKeyframeController;
    giveXKeys(*sp);
    // An infinite scale checks that the printer writes it as a word instead of a number.
    sp->SetScaleKeys({0.5f}, {HUGE_VALF});
    TsgStringTreePtr pTree = sp->BuildStringTree(true);
    // In the children for times and keys, string 0 is a heading, so key i stands at string i + 1.
    // Child 3 belongs to the rotations, which have no keys, so it has the heading alone.
    ASSERT_EQ(pTree->GetStringCount(), 4);
    ASSERT_EQ(pTree->GetChildCount(), 7);
    EXPECT_STREQ(pTree->GetString(1), "translate quantity = 3");
    EXPECT_STREQ(pTree->GetString(3), "scale quantity = 1");
    const TsgStringTree* pKeys = pTree->GetChild(2);
    ASSERT_EQ(pKeys->GetStringCount(), 4);
    EXPECT_STREQ(pKeys->GetString(0), "translate keys");
    EXPECT_STREQ(pKeys->GetString(3), "2: (x: 30.000000, y: 0.000000, z: 0.000000)");
    EXPECT_STREQ(pTree->GetChild(1)->GetString(2), "1: 1.000000");
    EXPECT_STREQ(pTree->GetChild(6)->GetString(1), "0: INFINITY");
    EXPECT_EQ(pTree->GetChild(3)->GetStringCount(), 1);
}
