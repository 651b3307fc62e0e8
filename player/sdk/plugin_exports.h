#pragma once
// The four functions through which a plugin module (and the executable, for
// its OpenGL device) publishes its class descriptors.
#include "player/sdk/class_desc.h"

// The only interface version the player accepts: major 0 (high 16 bits),
// minor 7 (low 16 bits).
constexpr int PLUGIN_API_VERSION = 7;

// Export names as the closed modules decorate them; loaders try these first
// and fall back to the plain names.
constexpr char EXPORT_GET_API_VERSION[] = "?get_api_version@@YAHXZ";
constexpr char EXPORT_GET_CLASSDESC_COUNT[] = "?get_classdesc_count@@YAHXZ";
constexpr char EXPORT_GET_CLASSDESC[] = "?get_classdesc@@YAPAVClassDescC@PluginClass@@H@Z";
constexpr char EXPORT_GET_DLL_NAME[] = "?get_dll_name@@YAPADXZ";

constexpr char EXPORT_GET_API_VERSION_PLAIN[] = "get_api_version";
constexpr char EXPORT_GET_CLASSDESC_COUNT_PLAIN[] = "get_classdesc_count";
constexpr char EXPORT_GET_CLASSDESC_PLAIN[] = "get_classdesc";
constexpr char EXPORT_GET_DLL_NAME_PLAIN[] = "get_dll_name";

typedef int (*GetApiVersionFn)();
typedef int (*GetClassdescCountFn)();
typedef PluginClass::ClassDescC* (*GetClassdescFn)(int index);
typedef const char* (*GetDllNameFn)();

// What every module defines under the plain names (ordinals 1 to 4 in name
// order: get_api_version, get_classdesc, get_classdesc_count, get_dll_name).
extern "C" {
int get_api_version();
int get_classdesc_count();
// Null for an index outside 0 .. count - 1.
PluginClass::ClassDescC* get_classdesc(int index);
// A descriptive text of the module.
const char* get_dll_name();
}
