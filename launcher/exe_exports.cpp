/*
 * Lets the executable be enumerated like a plugin module: index 0 gives the driver's descriptor,
 * any other index null.
 */
#include "launcher/exe_exports.h"

#include "device/opengl/opengl_driver_desc.h"

#include "player/sdk/plugin_exports.h"

extern "C" {

int get_api_version() { return PLUGIN_API_VERSION; }

int get_classdesc_count() { return 1; }

PluginClass::ClassDescC* get_classdesc(int index)
{
    return index == 0 ? opengl_driver_class_desc() : nullptr;
}

const char* get_dll_name() { return EXE_DLL_NAME; }

}  // extern "C"
