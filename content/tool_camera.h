#pragma once
#include "engine/render/opengl/tsg_opengl_camera.h"

// An OpenGL camera that sets its frustum without a graphics context: the
// tool has none. It streams as the camera it derives from.
class ToolCamera : public TsgOpenGLCamera {
public:
    void UpdateFrustumPlanes() override { TsgCamera::UpdateFrustumPlanes(); }
    void ApplyViewport() override {}
};
