// "aviplugin.dll" stands in for a closed plugin module of the player system: the
// four entry points under its own name, with no classes (the show's
// documents never use the closed module's class IDs).
#include "player/sdk/plugin_exports.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT int get_api_version() { return PLUGIN_API_VERSION; }

PLUGIN_EXPORT int get_classdesc_count() { return 0; }

PLUGIN_EXPORT PluginClass::ClassDescC* get_classdesc(int) { return nullptr; }

PLUGIN_EXPORT const char* get_dll_name() { return "aviplugin.dll"; }
