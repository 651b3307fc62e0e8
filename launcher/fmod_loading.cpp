#include "launcher/fmod_loading.h"

#include "launcher/module_loader.h"
#include "launcher/resources.h"
#include "platform/modules.h"

bool load_fmod(bool from_file, FmodTable* table, LaunchFailure* failure)
{
    bool bound = false;
    if (from_file) {
        HMODULE module = LoadLibraryA(MODULE_NAME_FMOD);
        if (!module)
            return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, "fmod.dll failed to be loaded.");
        bound = bind_fmod_file(module, table);
    } else {
        ResourceData image = get_resource_data(RESOURCE_TYPE_MODULE, MODULE_NAME_FMOD);
        HMODULE module = load_module_memory(image.m_pData, image.m_uSize, 0);
        if (!module)
            return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, "fmod.dll failed to be loaded.");
        bound = bind_fmod_memory(module, table);
    }
    if (!bound)
        return launch_failed(failure, EXIT_MODULE_OR_EXPORT_FAILED, "fmod.dll failed to be initialized.");
    return true;
}
