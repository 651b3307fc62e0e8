/*
 * Checks two properties of the geometry controllers: that their stream records survive a load and
 * save, and what buffer usage they give the mesh they are attached to.
 */
#include <gtest/gtest.h>

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/geometry/tsg_particle_controller.h"
#include "engine/animation/geometry/tsg_point_controller.h"
#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/core/tsg_stream_factory.h"
#include "tests/engine/core/tsg_every_class_check.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

TEST(TsgControllerRecords, EveryControllerLoadsZeroFieldsAndSavesTheSameBytes)
{
    // Looking the names up first shows that their factories are registered; the round trip could
    // otherwise pass without meeting these classes.
    for (const char* sName :
         {"TsgKeyframeController", "TsgPointController", "TsgParticleController", "TsgSkinController",
          "TsgIKController", "TsgIKGoal", "TsgIKJoint", "TsgMorphKiroController"}) {
        EXPECT_NE(findStreamFactory(sName), nullptr) << sName;
    }
    // The count must cover at least the eight names above, so a check that visited nothing cannot
    // pass.
    EXPECT_GE(checkEveryStreamableClass(), 8);
}

// The controllers that rewrite their geometry's positions each update make
// its position buffer stream; the others leave it static.
TEST(TsgControllerRecords, MorphAndSkinControllersStreamTheirGeometrysPositions)
{
    const struct {
        const char* sWhat;
        TsgController* pController;
        std::int32_t iPositions;
    } aCases[] = {
        {"morph", new TsgMorphKiroController, TsgSmartDataContainer::BUFFER_DYNAMIC},
        {"skin", new TsgSkinController, TsgSmartDataContainer::BUFFER_DYNAMIC},
        {"keyframe", new TsgKeyframeController, TsgSmartDataContainer::BUFFER_STATIC},
        {"point", new TsgPointController, TsgSmartDataContainer::BUFFER_STATIC},
    };
    for (const auto& c : aCases) {
        TsgSmartPointer<TsgTriMesh> spMesh = oneTriangle();
        // The mesh must accept the controller before PrepareBufferUsage runs, because the buffer
        // type is worked out from what is attached at that moment.
        ASSERT_TRUE(spMesh->AttachController(c.pController)) << c.sWhat;
        spMesh->PrepareBufferUsage();
        EXPECT_EQ(spMesh->GetVertexContainer()->GetBufferType(), c.iPositions) << c.sWhat;
    }
}
