#pragma once
// A plugin module's four entries bound by their export index (0 to 3, the
// name order of the module's exports). Nothing in the launcher calls it; the
// class loading of plugin_loading.h takes only the two it needs.
#include "platform/win_types.h"
#include "player/sdk/plugin_exports.h"

struct PluginEntries {
    GetApiVersionFn get_api_version = nullptr;         // index 0
    GetClassdescFn get_classdesc = nullptr;            // index 1
    GetClassdescCountFn get_classdesc_count = nullptr;  // index 2
    GetDllNameFn get_dll_name = nullptr;               // index 3
};

// From a module loaded by LoadLibraryA (ordinals 1 to 4) or mapped by
// load_module_memory (positions 0 to 3). An entry the module lacks stays
// null; true when all four were found.
bool bind_plugin_entries_file(HMODULE module, PluginEntries* entries);
bool bind_plugin_entries_memory(HMODULE module, PluginEntries* entries);
