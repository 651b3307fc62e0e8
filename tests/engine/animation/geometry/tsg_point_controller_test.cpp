/*
 * Checks how a controller moves and spins a point set and how its particle variant also changes
 * sizes. A test builds a small set, attaches a controller, pins the controller time, fills the
 * per-point speeds and axes, then calls Update and compares the geometry with hand-worked values.
 * Attaching comes first because it sizes the motion arrays to the set and resets them, so speeds
 * written earlier would be lost. The remaining tests save sets to bytes and load them again, some
 * after patching a count or inserting bytes as an older stream version had them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/animation/geometry/tsg_particle_controller.h"
#include "engine/animation/geometry/tsg_point_controller.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/math/tsg_math.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

namespace {

// An empty aNormals becomes a null container, not a container of length zero, so position-only
// tests run on a set that has no normals at all.
TsgSmartPointer<TsgPolypoint> makePoints(const Points& aP, const Points& aNormals)
{
    return new TsgPolypoint(static_cast<std::int32_t>(aP.size()), newPoints(aP),
                            aNormals.empty() ? nullptr : newPoints(aNormals), nullptr, nullptr);
}

// Controller time held at fTime for every scene time past it.
void holdAt(TsgController& c, float fTime)
{
    // With both ends of the interval equal, a later scene time clamps to that one value. After
    // holdAt(c, 0.5f), Update(10.0f) works with 0.5, which makes the step of an update easy to
    // predict.
    c.SetMinTime(fTime);
    c.SetMaxTime(fTime);
}

}  // namespace

TEST(TsgPointController, SystemDriftAccumulatesOverUpdates)
{
    TsgSmartPointer<TsgPolypoint> sp = makePoints({{0, 0, 0}}, {});
    auto* pController = new TsgPointController;
    sp->AttachController(pController);
    holdAt(*pController, 0.5f);
    pController->GetMotion().m_fSystemLinearSpeed = 2.0f;
    pController->GetMotion().m_vSystemLinearAxis = {1, 0, 0};
    // A step is speed 2 times the mapped time 0.5, so 1 unit along x. The scene time stays at 10
    // throughout, so the sum grows by one step per call and does not depend on elapsed time.
    for (float fExpected : {1.0f, 2.0f, 3.0f}) {
        pController->Update(10.0f);
        expectNear(sp->GetLocalTranslate(), {fExpected, 0, 0});
    }
}

TEST(TsgPointController, ZeroMappedTimeMovesNothing)
{
    TsgSmartPointer<TsgPolypoint> sp = makePoints({{1, 2, 3}}, {{1, 0, 0}});
    auto* pController = new TsgPointController;
    sp->AttachController(pController);  // default interval [0, 0]
    TsgPointMotion& m = pController->GetMotion();
    m.m_fSystemLinearSpeed = m.m_fSystemAngularSpeed = 5.0f;
    // Index 0 exists here only because the attachment sized the arrays to the one point of the
    // set.
    m.m_afLinearSpeeds[0] = m.m_afAngularSpeeds[0] = 5.0f;
    pController->Update(3.0f);
    expectNear(sp->GetLocalTranslate(), {0, 0, 0});
    expectNear(sp->GetVertexContainer()->GetArray()[0], {1, 2, 3});
    expectNear(sp->GetNormalContainer()->GetArray()[0], {1, 0, 0});
}

TEST(TsgPointController, PointsDriftAndNormalsSpinAboutTheirOwnAxes)
{
    // The second normal has length 2 on purpose: turning it about its own axis keeps the
    // direction, so the change to length 1 can only come from normalising.
    TsgSmartPointer<TsgPolypoint> sp = makePoints({{0, 0, 0}, {5, 5, 5}}, {{1, 0, 0}, {0, 0, 2}});
    auto* pController = new TsgPointController;
    sp->AttachController(pController);
    holdAt(*pController, 1.0f);
    TsgPointMotion& m = pController->GetMotion();
    // Point 0 moves 3 * 1 along y, and point 1 has speed 0 and must stay at (5, 5, 5). The two
    // linear axes differ, so a mix-up of indices would show.
    m.m_afLinearSpeeds = {3.0f, 0.0f};
    m.m_aLinearAxes = {{0, 1, 0}, {0, 0, 1}};
    // A quarter turn per unit of time about z carries normal 0 from x to y.
    m.m_afAngularSpeeds = {TsgMath::HALF_PI, TsgMath::HALF_PI};
    m.m_aAngularAxes = {{0, 0, 1}, {0, 0, 1}};
    pController->Update(1.0f);
    const auto& aV = sp->GetVertexContainer()->GetArray();
    const auto& aN = sp->GetNormalContainer()->GetArray();
    expectNear(aV[0], {0, 3, 0});
    expectNear(aV[1], {5, 5, 5});
    expectNear(aN[0], {0, 1, 0});
    expectNear(aN[1], {0, 0, 1});  // along the axis: unchanged but normalised
}

TEST(TsgPointController, SystemSpinFollowsTheExistingRotation)
{
    TsgSmartPointer<TsgPolypoint> sp = makePoints({{0, 0, 0}}, {});
    TsgMatrix3f mStart;
    // The matrix takes the axis first and then the angle, while the quaternion's FromAxisAngle
    // takes the angle first.
    mStart.FromAxisAngle({1, 0, 0}, TsgMath::HALF_PI);
    TsgQuaternionf qStart;
    qStart.FromRotationMatrix(mStart);
    sp->SetLocalRotate(qStart);
    auto* pController = new TsgPointController;
    sp->AttachController(pController);
    holdAt(*pController, 1.0f);
    // The axis is left at its default, z. In the opposite order of turns y would end at (-1, 0, 0)
    // and x at (0, 0, 1), so the two checks below tell the orders apart.
    pController->GetMotion().m_fSystemAngularSpeed = TsgMath::HALF_PI;
    pController->Update(1.0f);
    // Turned about x first, then about the parent's z: y goes to z, then stays.
    const TsgMatrix3f m = sp->GetLocalRotate().ToRotationMatrix();
    expectNear(m * TsgVector3f{0, 1, 0}, {0, 0, 1});
    expectNear(m * TsgVector3f{1, 0, 0}, {0, 1, 0});
}

TEST(TsgPointController, ActiveCountBeyondTheArraysMovesOnlyWhatExists)
{
    // Point sets do not clamp their active count; the arrays bound the walk.
    TsgSmartPointer<TsgPolypoint> sp = makePoints({{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}});
    // The active count of 50 exceeds both the two vertices and the single normal, so each array
    // has to end its own walk.
    sp->SetActiveQuantity(50);
    auto* pController = new TsgPointController;
    sp->AttachController(pController);
    holdAt(*pController, 1.0f);
    TsgPointMotion& m = pController->GetMotion();
    // The axes keep their default z, so the points move by 1 and 2 along z. The second angular
    // speed has no normal to act on.
    m.m_afLinearSpeeds = {1.0f, 2.0f};
    m.m_afAngularSpeeds = {TsgMath::HALF_PI, TsgMath::HALF_PI};
    pController->Update(1.0f);
    expectNear(sp->GetVertexContainer()->GetArray()[1], {0, 0, 2});
    expectNear(sp->GetNormalContainer()->GetArray()[0], {0, 1, 0});

    // With one active point, only point 0 takes a second step, 1 + 1 = 2. Point 1 also reads 2,
    // but that is its single step from the update before.
    sp->SetActiveQuantity(1);
    pController->Update(1.0f);
    expectNear(sp->GetVertexContainer()->GetArray()[0], {0, 0, 2});
    expectNear(sp->GetVertexContainer()->GetArray()[1], {0, 0, 2});
}

// AttachController sets the motion back to defaults for the new set's point count. A load must
// therefore link controller and set without that reset, or the stored speeds would be gone.
TEST(TsgPointController, LoadedSpeedsSurviveTheLoadButNotAnAttachment)
{
    TsgSmartPointer<TsgPolypoint> sp = makePoints({{0, 0, 0}, {1, 1, 1}}, {});
    auto* pController = new TsgPointController;
    sp->AttachController(pController);
    TsgPointMotion& m = pController->GetMotion();
    m.m_fSystemLinearSpeed = 3.0f;
    m.m_vSystemAngularAxis = {0, 1, 0};
    m.m_afLinearSpeeds = {4.0f, 5.0f};
    m.m_aAngularAxes = {{1, 0, 0}, {0, 1, 0}};
    // The fixed 36 bytes are two system speeds, two system axes and the point count: 8 + 24 + 4. A
    // point adds two speeds and two axes, 8 + 24 = 32, so two points take 64.
    EXPECT_EQ(pController->GetStreamedSize(), pController->TsgController::GetStreamedSize() + 36 + 64);

    TsgSmartPointer<TsgObject> spLoaded = roundTrip(sp.Get());
    auto* pPoints = TsgObject::CastTo<TsgPolypoint>(spLoaded.Get());
    ASSERT_NE(pPoints, nullptr);
    auto* pLoaded = TsgObject::CastTo<TsgPointController>(pPoints->GetFirstController());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetObject(), pPoints);
    // This reference stays in use after the controller moves to another set, so the later checks
    // read the same motion object after its reset.
    const TsgPointMotion& l = pLoaded->GetMotion();
    EXPECT_EQ(l.m_fSystemLinearSpeed, 3.0f);
    expectNear(l.m_vSystemAngularAxis, {0, 1, 0});
    ASSERT_EQ(l.GetPointCount(), 2);
    EXPECT_EQ(l.m_afLinearSpeeds[1], 5.0f);
    expectNear(l.m_aAngularAxes[0], {1, 0, 0});

    // Three points instead of two, so the new array length cannot be mistaken for the loaded one.
    TsgSmartPointer<TsgPolypoint> spOther = makePoints({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {});
    // Holds a reference across the detachment, because the set gives up its own and the controller
    // must live until the next attachment.
    TsgSmartPointer<TsgPointController> spKeep = pLoaded;
    pPoints->DetachController(pLoaded);
    spOther->AttachController(pLoaded);
    EXPECT_EQ(l.m_fSystemLinearSpeed, 0.0f);
    expectNear(l.m_vSystemAngularAxis, {0, 0, 1});
    ASSERT_EQ(l.GetPointCount(), 3);
    EXPECT_EQ(l.m_afLinearSpeeds[1], 0.0f);
    expectNear(l.m_aAngularAxes[0], {0, 0, 1});
}

TEST(TsgPointController, PointCountsBeyondTheDataFailTheLoad)
{
    TsgSmartPointer<TsgPolypoint> sp = makePoints({{0, 0, 0}}, {});
    sp->AttachController(new TsgPointController);
    TsgStream saver;
    saver.Insert(sp.Get());
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    // One count is negative and the other asks for far more points than the buffer could hold.
    for (std::int32_t iBad : {-1, 1000000}) {
        std::vector<std::uint8_t> aCopy = aBytes;
        bool bFound = false;
        // The count 1 followed by the 32 bytes of the point's defaults.
        for (std::size_t i = 0; i + 36 <= aCopy.size(); ++i) {
            // Compares the count at i and the axis at i + 12, past the count and two speeds.
            // Copying with memcpy avoids reading an int or a float from an unaligned address.
            std::int32_t iValue;
            float afAxis[3];
            std::memcpy(&iValue, &aCopy[i], 4);
            std::memcpy(afAxis, &aCopy[i + 12], 12);
            if (iValue == 1 && afAxis[0] == 0.0f && afAxis[1] == 0.0f && afAxis[2] == 1.0f) {
                std::memcpy(&aCopy[i], &iBad, 4);
                bFound = true;
                break;
            }
        }
        // Without a patched count the load below would run on good data and say nothing about bad
        // counts.
        ASSERT_TRUE(bFound);
        TsgStream loader;
        EXPECT_FALSE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(aCopy.size()), aCopy.data())) << iBad;
    }
}

namespace {

TsgSmartPointer<TsgParticles> makeParticles(const Points& aCentres, std::vector<float> aSizes)
{
    return new TsgParticles(static_cast<std::int32_t>(aCentres.size()), newPoints(aCentres), nullptr, nullptr,
                            std::move(aSizes), false, false, false, false, false);
}

// Writes the header and the records to a temporary file and loads that, since the version travels
// in the file's header. The header needs at least 16 characters, because substr(16) throws on a
// shorter one; for "Orvan3D Version 1.03" it gives "1.03", which keeps the file names of the
// versions apart.
bool loadWithHeader(const std::string& sHeader, const std::vector<std::uint8_t>& aRecords, TsgStream& stream)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("tsg_particle_controller_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                       sHeader.substr(16) + ".scn");
    {
        // The inner scope closes the file, and so flushes it, before LoadFromFile opens it.
        std::ofstream file(path, std::ios::binary);
        std::string sPadded = sHeader;
        // The 20 characters of a header are filled up with a zero byte to 21, and the records
        // start right after.
        sPadded.resize(21, '\0');
        file.write(sPadded.data(), static_cast<std::streamsize>(sPadded.size()));
        file.write(reinterpret_cast<const char*>(aRecords.data()), static_cast<std::streamsize>(aRecords.size()));
    }
    const bool bLoaded = stream.LoadFromFile(path.string().c_str());
    // Removed before the result is returned, so a failed load leaves no file behind either.
    std::filesystem::remove(path);
    return bLoaded;
}

}  // namespace

TEST(TsgParticleController, SizesGrowAndTheSizeAdjustStopsAtZero)
{
    TsgSmartPointer<TsgParticles> sp = makeParticles({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {1.0f, 1.0f, 1.0f});
    sp->SetSizeAdjust(0.1f);
    sp->SetActiveQuantity(2);
    auto* pController = new TsgParticleController;
    sp->AttachController(pController);
    holdAt(*pController, 1.0f);
    // The size adjust would become 0.1 - 1 * 1 = -0.9 and is held at 0 instead.
    pController->SetSystemSizeChange(-1.0f);
    // Sizes become 1 + 0.5 = 1.5 and 1 - 3 = -2. The 9 belongs to the third particle, which lies
    // past the active count of 2 and must neither grow nor move.
    pController->GetPointSizeChanges() = {0.5f, -3.0f, 9.0f};
    pController->GetMotion().m_afLinearSpeeds = {1.0f, 1.0f, 1.0f};
    pController->Update(1.0f);
    EXPECT_EQ(sp->GetSizeAdjust(), 0.0f);
    EXPECT_FLOAT_EQ(sp->GetSizes()[0], 1.5f);
    EXPECT_FLOAT_EQ(sp->GetSizes()[1], -2.0f);  // particle sizes have no floor
    EXPECT_FLOAT_EQ(sp->GetSizes()[2], 1.0f);   // not active
    expectNear(sp->GetVertexContainer()->GetArray()[1], {1, 0, 1});
    expectNear(sp->GetVertexContainer()->GetArray()[2], {2, 0, 0});
}

TEST(TsgParticleController, OlderStreamsCarryFourMoreBytesAfterTheSizeChange)
{
    TsgSmartPointer<TsgParticles> sp = makeParticles({{0, 0, 0}, {1, 0, 0}}, {1.0f, 2.0f});
    auto* pController = new TsgParticleController;
    sp->AttachController(pController);
    pController->SetSystemSizeChange(0.75f);
    pController->GetPointSizeChanges() = {0.25f, 0.5f};
    pController->GetMotion().m_fSystemLinearSpeed = 3.0f;
    // The particle variant adds one float to the fixed part, 36 + 4 = 40, and one float per point,
    // 2 * (32 + 4) = 72.
    EXPECT_EQ(pController->GetStreamedSize(), pController->TsgController::GetStreamedSize() + 40 + 72);
    roundTrip(sp.Get());

    TsgStream saver;
    saver.Insert(sp.Get());
    std::vector<std::uint8_t> aNew;
    ASSERT_TRUE(saver.SaveToBuffer(aNew));
    // The size change is followed by the two point size changes.
    const float afTail[3] = {0.75f, 0.25f, 0.5f};
    // Starts at the buffer size as a sign for "not found", which the ASSERT_LT below turns into a
    // failure.
    std::size_t uAt = aNew.size();
    for (std::size_t i = 0; i + 12 <= aNew.size(); ++i) {
        if (std::memcmp(&aNew[i], afTail, 12) == 0) {
            // Points just behind the system size change, where the four extra bytes of the older
            // layout belong.
            uAt = i + 4;
        }
    }
    ASSERT_LT(uAt, aNew.size());
    std::vector<std::uint8_t> aOld = aNew;
    // The filler is not zero, so a reader that took it for the first point size change would fail
    // the comparison with 0.25.
    const std::uint8_t aPad[4] = {0xde, 0xad, 0xbe, 0xef};
    aOld.insert(aOld.begin() + static_cast<std::ptrdiff_t>(uAt), aPad, aPad + 4);

    struct Case {
        const char* sHeader;
        const std::vector<std::uint8_t>* pRecords;
    };
    // Pairs the older version with the padded records and the newer one with the plain records;
    // both must give the same values.
    for (const Case& c : {Case{"Orvan3D Version 1.03", &aOld}, Case{"Orvan3D Version 1.06", &aNew}}) {
        TsgStream loader;
        ASSERT_TRUE(loadWithHeader(c.sHeader, *c.pRecords, loader)) << c.sHeader;
        auto* pParticles = TsgObject::CastTo<TsgParticles>(loader.GetObjectAt(0));
        ASSERT_NE(pParticles, nullptr) << c.sHeader;
        auto* pLoaded = TsgObject::CastTo<TsgParticleController>(pParticles->GetFirstController());
        ASSERT_NE(pLoaded, nullptr) << c.sHeader;
        EXPECT_EQ(pLoaded->GetSystemSizeChange(), 0.75f) << c.sHeader;
        EXPECT_EQ(pLoaded->GetPointSizeChanges(), (std::vector<float>{0.25f, 0.5f})) << c.sHeader;
        EXPECT_EQ(pLoaded->GetMotion().m_fSystemLinearSpeed, 3.0f) << c.sHeader;
    }
}
