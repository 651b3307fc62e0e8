/*
 * Exercises the camera: frustum planes, culling, pick rays, placement by matrices, controllers,
 * the stored record, the debug tree and the fields reached by number. Most tests start from a new
 * camera at the origin looking along +z, with near 1, far 2 and side extents of half a unit, and
 * their expected numbers follow from that. Changes to the frustum or frame feed the world planes,
 * which the culling calls then read together with the active plane mask. The record tests go both
 * ways: a camera saved and loaded again, and bytes written by hand with good and bad plane counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_stream.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

// Declared ahead of the class because the type record below is specialised on it, and the class
// body already uses that record in getTypeRecord.
class TsgCameraTestController;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgCameraTestController>{&TsgTypeOf<TsgController>,
                                                                  "TsgCameraTestController"};
// Moves its camera to x = time when updated.
class TsgCameraTestController : public TsgController {
public:
    explicit TsgCameraTestController(std::int32_t iMode) { SetMode(iMode); }
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgCameraTestController>; }
    bool Update(float fTime) override
    {
        ++m_iUpdates;
        // The cast is unchecked, so this controller may only be attached to a TsgCamera.
        auto* pCamera = static_cast<TsgCamera*>(GetObject());
        *pCamera->FindField<float>(1227) = fTime;  // near
        return true;
    }
    // Lets a test tell that one camera update ran this controller exactly once.
    int m_iUpdates = 0;
};

namespace {

void expectVector(const TsgVector3f& v, float x, float y, float z, const char* sWhat)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << sWhat;
    EXPECT_NEAR(v.y, y, 1e-5f) << sWhat;
    EXPECT_NEAR(v.z, z, 1e-5f) << sWhat;
}

TEST(TsgCamera, DefaultPlanes)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    ASSERT_EQ(spCamera->GetPlaneCount(), 6);
    struct Expected {
        float x, y, z, c;
    };
    // Normals point into the frustum and a point is inside when normal . p - constant is positive.
    // With near 1 and extent 0.5 a side normal is (1, 0.5) / sqrt(1.25) = (0.894427, 0.447214).
    // The far plane z = 2 faces back, so its constant is -2, while the near plane z = 1 has
    // constant 1.
    const Expected aPlanes[] = {
        {0.894427f, 0, 0.447214f, 0},  {-0.894427f, 0, 0.447214f, 0}, {0, 0.894427f, 0.447214f, 0},
        {0, -0.894427f, 0.447214f, 0}, {0, 0, -1, -2},                 {0, 0, 1, 1},
    };
    for (int i = 0; i < 6; ++i) {
        const TsgPlane plane = spCamera->GetPlane(i);
        expectVector(plane.m_vNormal, aPlanes[i].x, aPlanes[i].y, aPlanes[i].z, "normal");
        EXPECT_NEAR(plane.m_fConstant, aPlanes[i].c, 1e-6f) << i;
    }
    EXPECT_EQ(spCamera->GetActivePlaneMask(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(spCamera->GetFieldOfView(), 3.1415927f);
}

TEST(TsgCamera, SetPerspectiveExtents)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    // The angle is the full vertical one in degrees: top = near x tan(45) = 1, and the aspect
    // ratio 2 widens right to 2.
    spCamera->SetPerspective(90.0f, 2.0f, 1.0f, 100.0f);
    float n, f, l, r, t, b;
    spCamera->GetFrustum(n, f, l, r, t, b);
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_FLOAT_EQ(b, -1.0f);
    EXPECT_FLOAT_EQ(r, 2.0f);
    EXPECT_FLOAT_EQ(l, -2.0f);
    EXPECT_EQ(n, 1.0f);
    EXPECT_EQ(f, 100.0f);
    EXPECT_EQ(spCamera->GetClipNear(), 1.0f);
    EXPECT_EQ(spCamera->GetClipFar(), 100.0f);
    // The side planes follow once the world planes are recomputed.
    spCamera->UpdateWorldPlanes();
    // With near 1 and left -2 the left normal is (1, 2) / sqrt(5) in x and z; near 1 and top 1
    // give equal parts of sqrt(0.5).
    const float fInvRoot5 = 1.0f / std::sqrt(5.0f);
    expectVector(spCamera->GetPlane(0).m_vNormal, fInvRoot5, 0, 2 * fInvRoot5, "left");
    expectVector(spCamera->GetPlane(3).m_vNormal, 0, -std::sqrt(0.5f), std::sqrt(0.5f), "top");
    EXPECT_FLOAT_EQ(spCamera->GetPlane(TsgCamera::PLANE_FAR).m_fConstant, -100.0f);
}

TEST(TsgCamera, PlaneStackKeepsTheFrustumAndHoldsAtMost32)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    const TsgPlane frustumTop = spCamera->GetPlane(3);
    // Six frustum planes and 27 pushes would make 33. Push number i lands at index 6 + i, so index
    // 31 holds the constant 25 and the push with constant 26 finds no room.
    for (int i = 0; i < 27; ++i) {
        spCamera->PushPlane({{1, 0, 0}, static_cast<float>(i)});
    }
    EXPECT_EQ(spCamera->GetPlaneCount(), 32);
    EXPECT_EQ(spCamera->GetPlane(31).m_fConstant, 25.0f) << "the 27th push is dropped";
    // Only 26 pushed planes exist, so the last four pops meet the bare frustum and must leave its
    // six planes alone.
    for (int i = 0; i < 30; ++i) {
        spCamera->PopPlane();
    }
    EXPECT_EQ(spCamera->GetPlaneCount(), 6);
    EXPECT_EQ(spCamera->GetPlane(3).m_vNormal.y, frustumTop.m_vNormal.y);
}

TEST(TsgCamera, SphereCullingAtPlusAndMinusRadius)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    // The near plane is z = 1, inside towards +z.
    EXPECT_TRUE(spCamera->IsSphereCulled({{0, 0, 0.5f}, 0.5f})) << "d = -radius is outside";
    // IsSphereCulled clears the mask bit of a plane that the sphere lies wholly inside, so the
    // mask is set back to all planes before a test that depends on it.
    spCamera->SetActivePlaneMask(0xFFFFFFFFu);
    // The distance to the near plane is 1.25 - 1 = 0.25, equal to the radius, so its bit is
    // cleared. To the right plane it is about -0.447 + 0.559 = 0.112, less than the radius, so
    // that bit stays set.
    EXPECT_FALSE(spCamera->IsSphereCulled({{0.5f, 0, 1.25f}, 0.25f}));
    EXPECT_EQ(spCamera->GetActivePlaneMask() & (1u << TsgCamera::PLANE_NEAR), 0u) << "d = radius is wholly inside";
    EXPECT_NE(spCamera->GetActivePlaneMask() & (1u << TsgCamera::PLANE_RIGHT), 0u) << "right plane straddled";

    // A plane whose bit is clear is not tested; a pushed plane is.
    spCamera->SetActivePlaneMask(0xFFFFFFFFu & ~(1u << TsgCamera::PLANE_NEAR));
    // This sphere lies 0.5 behind the near plane and would be culled if the bit were set.
    EXPECT_FALSE(spCamera->IsSphereCulled({{0, 0, 0.5f}, 0.1f}));
    spCamera->SetActivePlaneMask(0xFFFFFFFFu);
    // The pushed plane keeps x > 0. A centre at x = -0.2 is farther out than the radius 0.1, and
    // one at 0.2 is wholly inside.
    spCamera->PushPlane({{1, 0, 0}, 0.0f});
    EXPECT_TRUE(spCamera->IsSphereCulled({{-0.2f, 0, 1.5f}, 0.1f}));
    EXPECT_FALSE(spCamera->IsSphereCulled({{0.2f, 0, 1.5f}, 0.1f}));
}

TEST(TsgCamera, PolygonCullingSkipsTheNearPlaneOnRequest)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    // A polygon is culled only when all its vertices are outside one and the same plane. These
    // three lie at z = 0.5, outside the near plane z = 1 but inside the others, so the last
    // argument alone decides the outcome.
    const TsgVector3f aBehindNear[] = {{0, 0, 0.5f}, {0.1f, 0, 0.5f}, {0, 0.1f, 0.5f}};
    EXPECT_TRUE(spCamera->IsPolygonCulled(3, aBehindNear, false));
    EXPECT_FALSE(spCamera->IsPolygonCulled(3, aBehindNear, true));
    const TsgVector3f aStraddling[] = {{0, 0, 0.5f}, {0, 0, 1.5f}, {0.1f, 0, 1.5f}};
    EXPECT_FALSE(spCamera->IsPolygonCulled(3, aStraddling, false));
    // Skipping the near plane leaves the others in force: z = 3 is beyond the far plane at 2.
    const TsgVector3f aBeyondFar[] = {{0, 0, 3}, {0.1f, 0, 3}, {0, 0.1f, 3}};
    EXPECT_TRUE(spCamera->IsPolygonCulled(3, aBeyondFar, true));
}

TEST(TsgCamera, PickRay)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spCamera->SetLocation({1, 2, 3});
    TsgVector3f vOrigin, vDirection;
    // A pixel x maps to e = 1 - (x + 1) / width, so pixel 49 of 100 gives 0.5, the middle of the
    // frustum, and the ray runs straight along the view direction.
    ASSERT_TRUE(spCamera->GetPickRay(49, 49, 100, 100, vOrigin, vDirection));
    expectVector(vOrigin, 1, 2, 3, "origin");
    expectVector(vDirection, 0, 0, 1, "centre");
    // Pixel 0 of x maps to e = 0.99: towards the right extent along L.
    ASSERT_TRUE(spCamera->GetPickRay(0, 49, 100, 100, vOrigin, vDirection));
    // The offset along L is -0.5 + 0.99 x 1 = 0.49 at depth 1. Dividing by the length shows that
    // the returned direction is a unit vector.
    const float fLength = std::sqrt(0.49f * 0.49f + 1.0f);
    expectVector(vDirection, 0.49f / fLength, 0, 1.0f / fLength, "edge");

    // The viewport now covers e from 0 to 0.5. Pixel 0 with e = 0.99 falls outside and gives no
    // ray, while pixel 99 with e = 0 lies on the border and does.
    spCamera->SetViewport(0.0f, 0.5f, 1.0f, 0.0f);
    EXPECT_FALSE(spCamera->GetPickRay(0, 49, 100, 100, vOrigin, vDirection));
    EXPECT_TRUE(spCamera->GetPickRay(99, 49, 100, 100, vOrigin, vDirection));
    EXPECT_FALSE(spCamera->GetPickRay(0, 0, 0, 100, vOrigin, vDirection)) << "no output";
}

TEST(TsgCamera, FrameAndTargetFromMatrices)
{
    // Columns: left (0, 1, 0), up (0, 0, 1), z axis (1, 0, 0), translation (5, 6, 7).
    const TsgMatrix4f m(0, 0, 1, 5, 1, 0, 0, 6, 0, 1, 0, 7, 0, 0, 0, 1);
    TsgSmartPointer<TsgCamera> spFree = new TsgCamera;
    // The direction is the negated z column. The near plane constant is direction . location +
    // near = -5 + 1 = -4, which shows that the planes are recomputed with the frame.
    spFree->SetFrameFromMatrix(m);
    expectVector(spFree->GetLocation(), 5, 6, 7, "location");
    expectVector(spFree->GetLeft(), 0, 1, 0, "left");
    expectVector(spFree->GetUp(), 0, 0, 1, "up");
    expectVector(spFree->GetDirection(), -1, 0, 0, "direction");
    EXPECT_NEAR(spFree->GetPlane(TsgCamera::PLANE_NEAR).m_fConstant, -5.0f + 1.0f, 1e-6f);

    // A FREE camera takes the target's up and left, not its direction.
    const TsgMatrix4f target(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10, 0, 0, 0, 1);
    // Up becomes the target's z column and left its negated x column, while the target point is
    // the translation.
    spFree->SetTargetFromMatrix(target);
    expectVector(spFree->GetTargetPoint(), 0, 0, 10, "target");
    expectVector(spFree->GetUp(), 0, 0, 1, "up");
    expectVector(spFree->GetLeft(), -1, 0, 0, "left");
    expectVector(spFree->GetDirection(), -1, 0, 0, "direction kept");

    TsgSmartPointer<TsgCamera> spTarget = new TsgCamera;
    spTarget->SetType(TsgCamera::TARGET);
    spTarget->SetInheritTargetUp(true);
    spTarget->SetFrameFromMatrix(m);
    // The direction is the target minus the location, (0, 0, 10) - (5, 6, 7), kept at full length.
    // The target distance is the length of that vector, sqrt(70).
    spTarget->SetTargetFromMatrix(target);
    expectVector(spTarget->GetDirection(), -5, -6, 3, "aimed, not normalised");
    expectVector(spTarget->GetUp(), 0, 0, 1, "inherited up");
    EXPECT_FLOAT_EQ(spTarget->GetTargetDistance(), std::sqrt(25.0f + 36.0f + 9.0f));
    // The location moves; the direction follows the last target.
    spTarget->SetFrameFromMatrix(TsgMatrix4f::Identity());
    expectVector(spTarget->GetDirection(), 0, 0, 10, "re-aimed");
}

TEST(TsgCamera, UpdateRunsEveryControllerThenThePlanes)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    auto* pPre = new TsgCameraTestController(TsgController::PREPROCESS);
    auto* pPost = new TsgCameraTestController(TsgController::POSTPROCESS);
    ASSERT_TRUE(spCamera->AttachController(pPre));
    ASSERT_TRUE(spCamera->AttachController(pPost));
    // One call runs controllers of both modes before the derived values are rebuilt. With near 0.5
    // and extent 0.5 the side coefficient is near / sqrt(near^2 + extent^2); a rebuild ahead of
    // the controllers would still use near 1.
    spCamera->Update(0.5f);
    EXPECT_EQ(pPre->m_iUpdates, 1);
    EXPECT_EQ(pPost->m_iUpdates, 1);
    // The new near distance reaches the side coefficients and the planes.
    EXPECT_FLOAT_EQ(spCamera->GetSideCoefficient(0), 0.5f / std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(spCamera->GetPlane(TsgCamera::PLANE_NEAR).m_fConstant, 0.5f);
}

TEST(TsgCamera, CornerCosine)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    // The frustum is lopsided, so the farthest corner counts: the larger extents are 3 and 2, and
    // the squared cosine is near^2 / (near^2 + 3^2 + 2^2) = 4 / 17.
    spCamera->SetFrustum(2.0f, 10.0f, -1.0f, 3.0f, 1.0f, -2.0f);
    EXPECT_FLOAT_EQ(spCamera->GetCornerCosineSquared(), 4.0f / (4.0f + 9.0f + 4.0f));
}

TEST(TsgCamera, RecordRoundTrip)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spCamera->SetName("view");
    spCamera->SetFrustum(0.5f, 300.0f, -0.4f, 0.4f, 0.3f, -0.3f);
    spCamera->SetViewport(0.1f, 0.9f, 0.8f, 0.2f);
    spCamera->SetFrame({1, 2, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    spCamera->PushPlane({{0, 1, 0}, 4.0f});
    spCamera->PushPlane({{0, 0, 1}, -2.0f});
    spCamera->SetType(TsgCamera::TARGET);
    spCamera->SetFieldOfView(45.0f);
    spCamera->SetTargetDistance(12.0f);
    spCamera->SetOrthographic(true);
    spCamera->SetViewAxis(1);
    spCamera->SetViewFlip(true);
    spCamera->SetRoll(30.0f);  // not stored
    EXPECT_EQ(savedSize(spCamera.Get()), spCamera->GetStreamedSize());
    // The parts are 9 characters of type name, 4 of the object name, 21 for the rest of the object
    // part, 116 fixed camera bytes and 16 for each of the 8 planes.
    EXPECT_EQ(spCamera->GetStreamedSize(), 9 + 4 + 21 + 116 + 16 * 8u);

    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spCamera.Get());
    auto* pCopy = TsgObject::CastTo<TsgCamera>(spLoaded.Get());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetPlaneCount(), 8);
    EXPECT_EQ(pCopy->GetPlane(7).m_fConstant, -2.0f);
    EXPECT_EQ(pCopy->GetType(), TsgCamera::TARGET);
    EXPECT_TRUE(pCopy->IsOrthographic());
    EXPECT_EQ(pCopy->GetViewAxis(), 1);
    EXPECT_EQ(pCopy->GetRoll(), 0.0f);
    EXPECT_EQ(pCopy->GetClipFar(), 300.0f);
}

// Every stored field with a value of its own, each checked after the load;
// two cases, so that exchanging any two of the four one-byte fields in the
// save or the load shows in one of them.
TEST(TsgCamera, RecordRoundTripKeepsEveryFieldApart)
{
    struct Flags {
        bool bOrthographic;
        std::uint8_t uAxis;
        bool bFlip;
        bool bInherit;
    };
    for (const Flags& f : {Flags{true, 2, false, true}, Flags{false, 1, true, false}}) {
        // The axis differs between the two cases, so it tells which of them failed.
        SCOPED_TRACE(static_cast<int>(f.uAxis));
        TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
        spCamera->SetFrustum(0.5f, 300.0f, -0.4f, 0.45f, 0.3f, -0.35f);
        spCamera->SetViewport(0.1f, 0.9f, 0.8f, 0.2f);
        spCamera->SetFrame({1, 2, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        spCamera->PushPlane({{0, 1, 0}, 4.0f});
        spCamera->SetType(TsgCamera::TARGET);
        spCamera->SetFieldOfView(45.0f);
        spCamera->SetTargetDistance(12.0f);
        spCamera->SetOrthographic(f.bOrthographic);
        spCamera->SetViewAxis(f.uAxis);
        spCamera->SetViewFlip(f.bFlip);
        spCamera->SetInheritTargetUp(f.bInherit);
        // The clip distances were not set directly here, so the loaded ones are compared with what
        // the source camera reports.
        const float fClipNear = spCamera->GetClipNear();
        const float fClipFar = spCamera->GetClipFar();

        TsgSmartPointer<TsgObject> spLoaded = roundTrip(spCamera.Get());
        auto* pCopy = TsgObject::CastTo<TsgCamera>(spLoaded.Get());
        ASSERT_NE(pCopy, nullptr);
        float n, fa, l, r, t, b;
        pCopy->GetFrustum(n, fa, l, r, t, b);
        // Exact comparison is right throughout, since a stored float must come back with the same
        // bits.
        EXPECT_EQ(n, 0.5f);
        EXPECT_EQ(fa, 300.0f);
        EXPECT_EQ(l, -0.4f);
        EXPECT_EQ(r, 0.45f);
        EXPECT_EQ(t, 0.3f);
        EXPECT_EQ(b, -0.35f);
        pCopy->GetViewport(l, r, t, b);
        EXPECT_EQ(l, 0.1f);
        EXPECT_EQ(r, 0.9f);
        EXPECT_EQ(t, 0.8f);
        EXPECT_EQ(b, 0.2f);
        EXPECT_EQ(pCopy->GetLocation().x, 1.0f);
        EXPECT_EQ(pCopy->GetLocation().y, 2.0f);
        EXPECT_EQ(pCopy->GetLocation().z, 3.0f);
        EXPECT_EQ(pCopy->GetLeft().x, 1.0f);
        EXPECT_EQ(pCopy->GetUp().z, 1.0f);
        EXPECT_EQ(pCopy->GetDirection().y, -1.0f);
        EXPECT_EQ(pCopy->GetPlaneCount(), 7);
        EXPECT_EQ(pCopy->GetPlane(6).m_fConstant, 4.0f);
        EXPECT_EQ(pCopy->GetType(), TsgCamera::TARGET);
        EXPECT_EQ(pCopy->GetFieldOfView(), 45.0f);
        EXPECT_EQ(pCopy->GetTargetDistance(), 12.0f);
        EXPECT_EQ(pCopy->IsOrthographic(), f.bOrthographic);
        EXPECT_EQ(pCopy->GetViewAxis(), f.uAxis);
        EXPECT_EQ(pCopy->GetViewFlip(), f.bFlip);
        EXPECT_EQ(pCopy->GetInheritTargetUp(), f.bInherit);
        EXPECT_EQ(pCopy->GetClipNear(), fClipNear);
        EXPECT_EQ(pCopy->GetClipFar(), fClipFar);
    }
}

// A camera record with the given plane count and that many planes.
StreamBytes cameraRecord(std::int32_t iCount, std::int32_t iPlanesWritten)
{
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgCamera", 1);
    for (int i = 0; i < 2 + 4 + 4 + 12; ++i) {
        bytes.F32(1.0f);
    }
    bytes.I32(iCount);
    for (int i = 0; i < 4 * iPlanesWritten; ++i) {
        bytes.F32(0.5f);
    }
    bytes.I32(0).F32(60.0f).F32(10.0f).U8(2).U8(2).U8(0).U8(7).F32(1.0f).F32(2.0f);
    return bytes;
}

TEST(TsgCamera, RecordOutsideSixToThirtyTwoPlanesFailsTheLoad)
{
    struct Case {
        std::int32_t m_iCount;
        std::int32_t m_iWritten;
        bool m_bLoads;
    };
    // Both limits load, and the counts just outside them fail. In the last row the count 20 is
    // allowed but needs 320 bytes of planes, while only 96 bytes of planes and 28 of later fields
    // follow, so the load must fail on running out of data.
    const Case aCases[] = {{6, 6, true}, {32, 32, true}, {5, 5, false}, {33, 33, false},
                           {0, 0, false}, {-1, 0, false}, {1000, 6, false}, {20, 6, false}};
    for (const Case& c : aCases) {
        StreamBytes bytes = cameraRecord(c.m_iCount, c.m_iWritten);
        TsgStream stream;
        EXPECT_EQ(stream.LoadFromBuffer(0, bytes.size(), bytes.data()), c.m_bLoads) << c.m_iCount;
        if (c.m_bLoads) {
            auto* pCamera = TsgObject::CastTo<TsgCamera>(stream.GetObjectAt(0));
            ASSERT_NE(pCamera, nullptr);
            EXPECT_EQ(pCamera->GetPlaneCount(), c.m_iCount);
            EXPECT_TRUE(pCamera->IsOrthographic()) << "a stored 2 reads as 1";
            EXPECT_TRUE(pCamera->GetInheritTargetUp());
        }
    }
}

TEST(TsgCamera, DebugTree)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    TsgStringTreePtr pTree = spCamera->BuildStringTree(true);
    EXPECT_EQ(pTree->GetStringCount(), 13);
    EXPECT_STREQ(pTree->GetString(1), "type = FREE");
    EXPECT_STREQ(pTree->GetString(2),
                 "frustum = n: 1.000000, f:2.000000, l:-0.500000, r:0.500000, t:0.500000, b:-0.500000");
    EXPECT_STREQ(pTree->GetString(3), "viewport = l: 0.000000, r:1.000000, t:1.000000, b:0.000000");
    EXPECT_STREQ(pTree->GetString(10), "ortographics = false");
    EXPECT_EQ(pTree->GetChildCount(), 1);
    spCamera->SetType(TsgCamera::TARGET);
    // A TARGET camera appends three strings at indices 13 to 15, after the 13 of a FREE one, so
    // the earlier indices keep their meaning.
    pTree = spCamera->BuildStringTree(true);
    EXPECT_EQ(pTree->GetStringCount(), 16);
    EXPECT_STREQ(pTree->GetString(13), "view axis = 2");
    EXPECT_STREQ(pTree->GetString(15), "inherit target's up vector= false");
}

TEST(TsgCamera, ParameterFields)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    struct Case {
        std::uint32_t m_uId;
        float (TsgCamera::*m_pGet)() const;
    };
    // Number 1228 is missing here because that field is a byte, not a float; it is checked after
    // the loop.
    const Case aCases[] = {{1224, &TsgCamera::GetFieldOfView}, {1225, &TsgCamera::GetTargetDistance},
                           {1226, &TsgCamera::GetFar},         {1227, &TsgCamera::GetNear},
                           {1229, &TsgCamera::GetRoll},        {1230, &TsgCamera::GetClipFar},
                           {1231, &TsgCamera::GetClipNear}};
    // Each field gets a new value, from 101 upwards, so a number that leads to the wrong field
    // cannot pass on a value left by an earlier round.
    float fValue = 100.0f;
    for (const Case& c : aCases) {
        float* pField = spCamera->FindField<float>(c.m_uId);
        ASSERT_NE(pField, nullptr) << c.m_uId;
        *pField = ++fValue;
        EXPECT_EQ((spCamera.Get()->*c.m_pGet)(), fValue) << c.m_uId;
    }
    std::uint8_t* pOrtho = spCamera->FindField<std::uint8_t>(1228);
    ASSERT_NE(pOrtho, nullptr);
    *pOrtho = 1;
    EXPECT_TRUE(spCamera->IsOrthographic());
}

}  // namespace
