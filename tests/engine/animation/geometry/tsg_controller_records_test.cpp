#include <gtest/gtest.h>

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/geometry/tsg_particle_controller.h"
#include "engine/animation/geometry/tsg_point_controller.h"
#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/core/tsg_stream_factory.h"
#include "tests/engine/core/tsg_every_class_check.h"

TEST(TsgControllerRecords, EveryControllerLoadsZeroFieldsAndSavesTheSameBytes)
{
    for (const char* sName :
         {"TsgKeyframeController", "TsgPointController", "TsgParticleController", "TsgSkinController",
          "TsgIKController", "TsgIKGoal", "TsgIKJoint", "TsgMorphKiroController"}) {
        EXPECT_NE(findStreamFactory(sName), nullptr) << sName;
    }
    EXPECT_GE(checkEveryStreamableClass(), 8);
}
