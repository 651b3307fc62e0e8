// Fuzz target: arbitrary bytes as a module image for the in-memory loader:
// PE32 and PE32+ images through our mapper, shared objects up to the check a
// module file passes before the system loader gets it. Nothing of the image
// ever runs: an image of this process's machine type is only laid out, and
// imports resolve against a stand-in that loads no library (it answers a
// module only for a whole shared object and never opens it).
#include <cstdint>
#include <cstring>

#include "launcher/module_loader.h"
#include "platform/modules.h"

namespace {

int g_iImported = 0;
intptr_t WINAPI imported() { return ++g_iImported; }

HMODULE stand_in_load(LPCSTR name)
{
    static int s_iHandle = 0;
    if (!name)
        return nullptr;
    // A shared object from memory arrives as its memory file's path.
    if (std::strncmp(name, "/proc/self/fd/", 14) == 0)
        return platform::module_file_is_whole(name) ? reinterpret_cast<HMODULE>(&s_iHandle) : nullptr;
    return name[0] == 'k' ? reinterpret_cast<HMODULE>(&s_iHandle) : nullptr;
}
FARPROC stand_in_proc(HMODULE, LPCSTR name)
{
    return name && reinterpret_cast<uintptr_t>(name) > 0xFFFF && name[0] == 'G' ? &imported : nullptr;
}
BOOL stand_in_free(HMODULE) { return TRUE; }

constexpr ModuleResolver kStandIn = {stand_in_load, stand_in_proc, stand_in_free};

// True for a PE image whose machine type is this process's, whose entry
// point the loader would call.
bool runs_here(const uint8_t* data, size_t size)
{
    if (size < 0x40)
        return false;
    uint32_t header = 0;
    std::memcpy(&header, data + 0x3C, 4);
    if (header > size || size - header < 6)
        return false;
    uint16_t machine = 0;
    std::memcpy(&machine, data + header + 4, 2);
    return machine == 0x8664;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    set_module_resolver(&kStandIn);
    HMODULE module = load_module_memory(data, size, runs_here(data, size) ? LOAD_MODULE_MAP_ONLY : 0);
    if (module) {
        for (uintptr_t index = 0; index < 4; ++index)
            get_module_proc(module, reinterpret_cast<LPCSTR>(index));
        get_module_proc(module, "get_classdesc");
        get_module_proc(module, "_FSOUND_Init@12");
        free_module_memory(module);
    }
    set_module_resolver(nullptr);
    return 0;
}
