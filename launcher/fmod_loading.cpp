/*
 * Loads the sound library by one of two routes and binds it into the caller's table. The routes
 * must not be mixed: a LoadLibraryA handle goes with bind_fmod_file and FreeLibrary, a
 * load_module_memory handle with bind_fmod_memory and free_module_memory.
 */
#include "launcher/fmod_loading.h"

#include "launcher/module_loader.h"
#include "launcher/resources.h"
#include "platform/modules.h"

bool load_fmod(bool from_file, FmodTable* table, LaunchFailure* failure, HMODULE* loaded)
{
    bool bound = false;
    HMODULE module = nullptr;
    if (from_file) {
        module = LoadLibraryA(MODULE_NAME_FMOD);
        if (!module)
            return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, "fmod.dll failed to be loaded.");
        bound = bind_fmod_file(module, table);
    } else {
        ResourceData image = get_resource_data(RESOURCE_TYPE_MODULE, MODULE_NAME_FMOD);
        module = load_module_memory(image.m_pData, image.m_uSize, 0);
        if (!module)
            return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, "fmod.dll failed to be loaded.");
        bound = bind_fmod_memory(module, table);
    }
    if (!bound) {
        // Nothing of a library that is refused stays behind.
        if (from_file)
            FreeLibrary(module);
        else
            free_module_memory(module);
        // Slots already filled point into the module just released, so they are emptied.
        if (table)
            *table = FmodTable();
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, "fmod.dll failed to be initialized.");
    }
    // Written only on success; after a failure *loaded keeps its old value.
    if (loaded)
        *loaded = module;
    return true;
}
