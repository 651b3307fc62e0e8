#pragma once
// The two plugin modules the launcher carries: every class descriptor of a
// module handed to the player, from the resource "DLL"/name mapped from
// memory or (under "/sd" and "/sa") from the file of that name. The module
// stays loaded until the process ends; its interface version is not checked.
#include <functional>

#include "launcher/launch_failure.h"
#include "platform/win_types.h"
#include "player/sdk/class_desc.h"

// Registers one descriptor with the player (its class registry records it
// under "<internal>").
using ClassRegisterFn = std::function<void(PluginClass::ClassDescC*)>;

// Fails with "<name> failed to be loaded." (exit code 1) when the module is
// missing, cannot be loaded, or lacks get_classdesc or get_classdesc_count
// (that module is released again). Null descriptors are skipped. `loaded`,
// when given, receives the module for a caller that releases it itself
// (free_module_memory, FreeLibrary).
bool load_plugin_memory(const char* name, const ClassRegisterFn& register_class, LaunchFailure* failure,
                        HMODULE* loaded = nullptr);
bool load_plugin_file(const char* name, const ClassRegisterFn& register_class, LaunchFailure* failure,
                      HMODULE* loaded = nullptr);
