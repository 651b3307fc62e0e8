// Includes no header of a streamable class on purpose: whatever the stream
// knows here, the engine's libraries registered themselves.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_factory.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

TEST(TsgLinkedStreamClasses, EveryLibraryRegistersItsClasses)
{
    const struct {
        const char* sLibrary;
        const char* sClass;
    } aCases[] = {
        {"cameras and lights", "TsgSpotLight"},
        {"cameras and lights", "TsgAmbientLight"},
        {"core", "TsgSmartColorRGBDataContainer"},
        {"animation", "TsgQuaternionKiroController"},
        {"animation", "TsgEulerKiroController"},
        {"animation geometry", "TsgIKController"},
        {"animation geometry", "TsgIKGoal"},
        {"animation geometry", "TsgIKJoint"},
        {"animation geometry", "TsgSkinController"},
        {"render", "TsgFogState"},
        {"render", "TsgPixelShader"},
        {"render opengl", "TsgOpenGLCamera"},
        {"render opengl", "TsgEffectModel"},
        {"scene", "TsgSwitchNode"},
        {"scene", "TsgConvexRegionManager"},
        {"geometry", "TsgTerrainPage"},
        {"geometry", "TsgBezierTriangle3"},
        {"effects", "TsgEffectMetaballs"},
        {"effects", "TsgEffectTexDisplacement"},
        {"multipass", "TsgGlossMap"},
        {"multipass", "TsgPlanarShadow"},
    };
    for (const auto& c : aCases) {
        EXPECT_NE(findStreamFactory(c.sClass), nullptr) << c.sLibrary << ": " << c.sClass;
    }
}

// An IK controller with one joint and one goal, every link to a spatial
// left empty: controller (base fields, joint and goal counts, iterations,
// order, links), joint (3 allow bytes, limits, damping, 3 allow bytes,
// limits, damping, spatial link), goal (weight, target, effector).
StreamBytes ikStream()
{
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgIKController", 1, "ik");
    bytes.I32(0).F32(0).F32(0).F32(0).F32(1).I32(1).U32(0).U32(0);
    bytes.I32(1).I32(1).I32(3).I32(0).U32(2).U32(3);
    bytes.Object("TsgIKJoint", 2, "j");
    bytes.U8(1).U8(0).U8(1);
    bytes.F32(-1).F32(-2).F32(-3).F32(1).F32(2).F32(3).F32(0.5f).F32(1).F32(0.25f);
    bytes.U8(0).U8(1).U8(0);
    bytes.F32(-0.1f).F32(-0.2f).F32(-0.3f).F32(0.1f).F32(0.2f).F32(0.3f).F32(1).F32(0.75f).F32(1);
    bytes.U32(0);
    bytes.Object("TsgIKGoal", 3, "g").F32(2.5f).U32(0).U32(0);
    return bytes;
}

TEST(TsgLinkedStreamClasses, AnIKStreamLoadsAndSavesBackTheSameBytes)
{
    const StreamBytes bytes = ikStream();
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data())) << stream.GetUnknownClass();
    EXPECT_TRUE(stream.GetUnknownClass().empty());
    ASSERT_EQ(stream.GetObjectCount(), 1);
    EXPECT_STREQ(stream.GetObjectAt(0)->getTypeRecord()->GetName(), "TsgIKController");
    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    EXPECT_EQ(aSaved, bytes.bytes());
}

}  // namespace
