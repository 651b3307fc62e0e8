#pragma once
// The executable, in its role as a plugin module, publishes one class: its
// OpenGL device driver. The four functions of player/sdk/plugin_exports.h are
// defined in exe_exports.cpp; the descriptor is the device's own
// (device/opengl/opengl_driver_desc.h).

// What get_dll_name returns.
constexpr char EXE_DLL_NAME[] =
    "opengldevice.dll - OpenGL Device Driver, part of the Vestrand player system; "
    "free to use and to pass on with this demo";
