/*
 * Wraps a plugin module so that its functions are called only while it is loaded. load either
 * fills all four entry points or ends with none, and unload clears them along with the module
 * handle, so the getters can take a null pointer as the sign that nothing is loaded.
 */
#include "player/runtime/plugin_dll.h"

#include "platform/debug_output.h"
#include "platform/modules.h"

namespace {

FARPROC find_entry(HMODULE module, const char* decorated, const char* plain)
{
    FARPROC proc = GetProcAddress(module, decorated);
    return proc ? proc : GetProcAddress(module, plain);
}

template <typename Fn>
Fn as_entry(FARPROC proc)
{
    // Goes through void* because a direct cast between unlike function types can draw compiler
    // warnings.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

}  // namespace

PluginDllC::~PluginDllC() { unload(); }

void PluginDllC::unload()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
    m_hModule = nullptr;
    // These point into the freed module and must not outlive it.
    m_pGetClassdescCount = nullptr;
    m_pGetClassdesc = nullptr;
    m_pGetApiVersion = nullptr;
    m_pGetDllName = nullptr;
}

bool PluginDllC::load(const char* file_name)
{
    // A second load replaces the first module; if it fails, the earlier one is already gone.
    unload();
    m_hModule = LoadLibraryA(file_name);
    if (!m_hModule)
        return false;

    m_pGetClassdescCount = as_entry<GetClassdescCountFn>(
        find_entry(m_hModule, EXPORT_GET_CLASSDESC_COUNT, EXPORT_GET_CLASSDESC_COUNT_PLAIN));
    m_pGetApiVersion = as_entry<GetApiVersionFn>(
        find_entry(m_hModule, EXPORT_GET_API_VERSION, EXPORT_GET_API_VERSION_PLAIN));
    m_pGetDllName = as_entry<GetDllNameFn>(
        find_entry(m_hModule, EXPORT_GET_DLL_NAME, EXPORT_GET_DLL_NAME_PLAIN));
    m_pGetClassdesc = as_entry<GetClassdescFn>(
        find_entry(m_hModule, EXPORT_GET_CLASSDESC, EXPORT_GET_CLASSDESC_PLAIN));

    const char* missing = nullptr;
    if (!m_pGetClassdescCount)
        missing = "DLL_IFACE: class_desc_count failed\n";
    else if (!m_pGetApiVersion)
        missing = "DLL_IFACE: class_api_version failed\n";
    else if (!m_pGetDllName)
        missing = "DLL_IFACE: class_dll_name failed\n";
    else if (!m_pGetClassdesc)
        missing = "DLL_IFACE: class_classdesc failed\n";
    if (missing) {
        unload();
        // The text is a literal of this program, so it is still there after the unload.
        OutputDebugStringA(missing);
        return false;
    }
    return true;
}

int PluginDllC::get_classdesc_count()
{
    return m_pGetClassdescCount ? m_pGetClassdescCount() : 0;
}

PluginClass::ClassDescC* PluginDllC::get_classdesc(int index)
{
    return m_pGetClassdesc ? m_pGetClassdesc(index) : nullptr;
}

int PluginDllC::get_api_version()
{
    return m_pGetApiVersion ? m_pGetApiVersion() : 0;
}
