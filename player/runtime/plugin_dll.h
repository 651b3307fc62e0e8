#pragma once
#include "platform/win_types.h"
#include "player/sdk/plugin_exports.h"

// One plugin module and its four entry points.
class PluginDllC {
public:
    PluginDllC() = default;
    PluginDllC(const PluginDllC&) = delete;
    PluginDllC& operator=(const PluginDllC&) = delete;
    // Unloads the module.
    virtual ~PluginDllC();

    // Loads the module and looks up its entry points, each by its decorated
    // name first and its plain name after. False (with debug output naming the
    // first entry point missing) leaves nothing loaded.
    bool load(const char* file_name);
    // 0, null and 0 while nothing is loaded.
    int get_classdesc_count();
    PluginClass::ClassDescC* get_classdesc(int index);
    int get_api_version();

private:
    void unload();

    HMODULE m_hModule = nullptr;
    GetClassdescCountFn m_pGetClassdescCount = nullptr;
    GetClassdescFn m_pGetClassdesc = nullptr;
    GetApiVersionFn m_pGetApiVersion = nullptr;
    GetDllNameFn m_pGetDllName = nullptr;
};
