/*
 * Fetches a plugin's four entry functions by number and reports whether all were found. Both
 * public functions clear the result, then share one binding routine that differs just in its
 * lookup.
 */
#include "launcher/plugin_entries.h"

#include <cstdint>

#include "launcher/module_loader.h"
#include "platform/modules.h"

namespace {

template <typename Lookup>
bool bind(Lookup lookup, PluginEntries* entries)
{
    if (!entries)
        return false;
    // Every lookup takes a position from 0 to 3; turning it into what the module's loader expects
    // is the lookup's job.
    auto at = [&](uintptr_t index) { return reinterpret_cast<void*>(lookup(index)); };
    entries->get_api_version = reinterpret_cast<GetApiVersionFn>(at(0));
    entries->get_classdesc = reinterpret_cast<GetClassdescFn>(at(1));
    entries->get_classdesc_count = reinterpret_cast<GetClassdescCountFn>(at(2));
    entries->get_dll_name = reinterpret_cast<GetDllNameFn>(at(3));
    return entries->get_api_version && entries->get_classdesc && entries->get_classdesc_count &&
           entries->get_dll_name;
}

}  // namespace

bool bind_plugin_entries_file(HMODULE module, PluginEntries* entries)
{
    // Cleared before the module is checked, so a null module leaves no entries from an earlier
    // bind.
    if (entries)
        *entries = PluginEntries();
    if (!module)
        return false;
    // Ordinals count from 1.
    return bind([&](uintptr_t index) { return GetProcAddress(module, reinterpret_cast<LPCSTR>(index + 1)); },
                entries);
}

bool bind_plugin_entries_memory(HMODULE module, PluginEntries* entries)
{
    if (entries)
        *entries = PluginEntries();
    if (!module)
        return false;
    return bind([&](uintptr_t index) { return get_module_proc(module, reinterpret_cast<LPCSTR>(index)); }, entries);
}
