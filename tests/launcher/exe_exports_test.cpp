/*
 * Checks that the executable answers the plugin entry points itself, offering the OpenGL driver's
 * description as its single class.
 */
#include "launcher/exe_exports.h"

#include <gtest/gtest.h>

#include <cstring>

#include "device/opengl/opengl_driver_desc.h"
#include "player/sdk/plugin_exports.h"

namespace {

TEST(ExecutableExports, PublishTheOpenGLDeviceOnly)
{
    EXPECT_EQ(get_api_version(), 7);
    EXPECT_EQ(get_classdesc_count(), 1);
    ASSERT_NE(get_classdesc(0), nullptr);
    EXPECT_EQ(get_classdesc(0), opengl_driver_class_desc());
    EXPECT_EQ(get_classdesc(0)->get_class_id(), CLASS_ID_OPENGL_DRIVER);
    // With one class, 0 is the sole valid index; 1 is the first past the end.
    for (int outside : {1, -1, 2})
        EXPECT_EQ(get_classdesc(outside), nullptr) << outside;
    const char prefix[] = "opengldevice.dll - OpenGL Device Driver";
    EXPECT_EQ(std::strncmp(get_dll_name(), prefix, sizeof(prefix) - 1), 0) << get_dll_name();
    // The name must go on after the prefix.
    EXPECT_GT(std::strlen(get_dll_name()), sizeof(prefix) - 1);
}

}  // namespace
