// A scene of the document may use any engine class: the importer must bring
// every one into the stream's factory map, whatever the program includes.
#include <gtest/gtest.h>

#include "engine/core/tsg_stream_factory.h"
#include "plugins/krt/krt_scene_desc.h"

namespace {

TEST(KrtStreamClasses, TheImporterRegistersClassesFromEveryEngineLibrary)
{
    ASSERT_NE(krt_importer_class_desc(), nullptr);
    for (const char* name : {"TsgNode", "TsgTriMesh", "TsgBezierMesh", "TsgTexture", "TsgImage", "TsgVertexShader",
                             "TsgShaderConstants", "TsgFloatKiroController", "TsgKeyframeController",
                             "TsgSkinController", "TsgOpenGLCamera",
                             "TsgIKController", "TsgIKGoal", "TsgIKJoint", "TsgMorphKiroController",
                             "TsgQuaternionKiroController", "TsgIVector3KiroController", "TsgEulerKiroController",
                             "TsgEffectModel", "TsgEffectMetaballs", "TsgEffectTCBCurveMorph",
                             "TsgPlanarReflection", "TsgPlanarShadow", "TsgBumpMap", "TsgGlossMap"}) {
        EXPECT_NE(findStreamFactory(name), nullptr) << name;
    }
}

}  // namespace
