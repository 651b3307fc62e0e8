#pragma once
// The executable, in its role as a plugin module, publishes one class: its
// OpenGL device driver. The four functions of player/sdk/plugin_exports.h are
// defined in exe_exports.cpp; the descriptor comes from the device.
#include "player/sdk/class_desc.h"

// Defined by the OpenGL device: its static descriptor.
PluginClass::ClassDescC* opengl_driver_class_desc();

// What get_dll_name returns.
constexpr char EXE_DLL_NAME[] =
    "opengldevice.dll - OpenGL Device Driver, part of the Vestrand player system; "
    "free to use and to pass on with this demo";
