/*
 * Defines opengl_driver_class_desc() with a fake descriptor and checks that the plugin exports
 * publish exactly that one: index 0 returns its address, while 1, -1 and 2 return null.
 */
#include "player/runtime/exe_exports.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_class_desc.h"
#include "player/sdk/plugin_exports.h"

namespace {
FakeDescC g_driverDesc(CLASS_ID_OPENGL_DRIVER);
}  // namespace

// Stands in for the OpenGL device's descriptor.
PluginClass::ClassDescC* opengl_driver_class_desc() { return &g_driverDesc; }

namespace {

TEST(ExecutableExports, PublishTheOpenGLDeviceOnly)
{
    EXPECT_EQ(get_api_version(), 7);
    EXPECT_EQ(get_classdesc_count(), 1);
    EXPECT_EQ(get_classdesc(0), &g_driverDesc);
    for (int outside : {1, -1, 2})
        EXPECT_EQ(get_classdesc(outside), nullptr) << outside;
    const char prefix[] = "opengldevice.dll - OpenGL Device Driver";
    // Compares 39 characters, without the terminator; the next check requires more text after
    // them.
    EXPECT_EQ(std::strncmp(get_dll_name(), prefix, sizeof(prefix) - 1), 0) << get_dll_name();
    EXPECT_GT(std::strlen(get_dll_name()), sizeof(prefix) - 1);
}

}  // namespace
