/*
 * Loads a plugin module, from a resource or from a file, and hands its class descriptors to the
 * caller's callback. Both paths fetch the same two entries and pass them to register_classes; they
 * differ in how the module is loaded and numbered. A failure is reported through launch_failed.
 */
#include "launcher/plugin_loading.h"

#include "launcher/module_loader.h"
#include "launcher/resources.h"
#include "platform/modules.h"
#include "player/sdk/plugin_exports.h"

namespace {

constexpr char kPluginFailed[] = "%s failed to be loaded.";

template <typename Fn>
Fn as_entry(FARPROC proc)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

// Carries a small number in a pointer, the form in which both lookup functions accept an index
// instead of a name.
LPCSTR position(uintptr_t value) { return reinterpret_cast<LPCSTR>(value); }

bool register_classes(const char* name, GetClassdescFn get_classdesc, GetClassdescCountFn get_count,
                      const ClassRegisterFn& register_class, LaunchFailure* failure)
{
    // The one failure here comes before any descriptor is passed on, so the callers can unload the
    // module without leaving registered classes behind.
    if (!get_classdesc || !get_count)
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, kPluginFailed, name);
    // The count is asked again before every descriptor.
    for (int i = 0; i < get_count(); ++i) {
        PluginClass::ClassDescC* desc = get_classdesc(i);
        // A null descriptor is skipped and the loop continues with the next index.
        if (desc && register_class)
            register_class(desc);
    }
    return true;
}

}  // namespace

bool load_plugin_memory(const char* name, const ClassRegisterFn& register_class, LaunchFailure* failure,
                        HMODULE* loaded)
{
    ResourceData image = get_resource_data(RESOURCE_TYPE_MODULE, name);
    HMODULE module = load_module_memory(image.m_pData, image.m_uSize, 0);
    if (!module)
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, kPluginFailed, name);
    // Export table positions 1 and 2: get_classdesc and get_classdesc_count.
    if (!register_classes(name, as_entry<GetClassdescFn>(get_module_proc(module, position(1))),
                          as_entry<GetClassdescCountFn>(get_module_proc(module, position(2))), register_class,
                          failure)) {
        free_module_memory(module);
        return false;
    }
    // Set on success alone; a caller that passes null gets no handle, though the module stays
    // loaded.
    if (loaded)
        *loaded = module;
    return true;
}

bool load_plugin_file(const char* name, const ClassRegisterFn& register_class, LaunchFailure* failure,
                      HMODULE* loaded)
{
    HMODULE module = LoadLibraryA(name);
    if (!module)
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, kPluginFailed, name);
    // Ordinals 2 and 3: get_classdesc and get_classdesc_count.
    if (!register_classes(name, as_entry<GetClassdescFn>(GetProcAddress(module, position(2))),
                          as_entry<GetClassdescCountFn>(GetProcAddress(module, position(3))), register_class,
                          failure)) {
        // Each loader has its own release: FreeLibrary here, free_module_memory for a module
        // mapped from a resource.
        FreeLibrary(module);
        return false;
    }
    if (loaded)
        *loaded = module;
    return true;
}
