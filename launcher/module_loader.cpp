#include "launcher/module_loader.h"

#include <cstring>
#include <map>
#include <mutex>

#include "launcher/pe_mapper.h"
#include "platform/memory_file.h"
#include "platform/modules.h"
#include "platform/virtual_memory.h"

namespace {

constexpr ModuleResolver kSystemResolver = {LoadLibraryA, GetProcAddress, FreeLibrary};

struct LoadedModule {
    size_t uBlockSize = 0;         // a PE image's block
    MemoryFile* pFile = nullptr;   // a shared object's backing file
    ModuleResolver resolver = kSystemResolver;
};

std::mutex g_mutex;
ModuleResolver g_resolver = kSystemResolver;
// Modules stay until the process ends, and so does their list: never
// destroyed, so nothing it holds is lost at exit.
std::map<HMODULE, LoadedModule>& g_modules = *new std::map<HMODULE, LoadedModule>();

bool is_shared_object(const BYTE* image, size_t size)
{
    return size >= 4 && std::memcmp(image, "\x7f" "ELF", 4) == 0;
}

// Loaded by the system loader from a file in memory, kept open while the
// module lives so its path cannot name another module meanwhile.
HMODULE load_shared_object(const BYTE* image, size_t size, const ModuleResolver& resolver, LoadedModule* record)
{
    MemoryFile* file = create_memory_file("module", image, size);
    if (!file) {
        return nullptr;
    }
    HMODULE module = resolver.load_library(memory_file_path(file));
    if (!module) {
        close_memory_file(file);
        return nullptr;
    }
    record->pFile = file;
    return module;
}

} // namespace

void set_module_resolver(const ModuleResolver* resolver)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_resolver = resolver ? *resolver : kSystemResolver;
}

HMODULE load_module_memory(const void* image, size_t size, DWORD flags)
{
    if (!image) {
        return nullptr;
    }
    const auto* bytes = static_cast<const BYTE*>(image);
    LoadedModule record;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        record.resolver = g_resolver;
    }
    HMODULE module = nullptr;
    if (is_shared_object(bytes, size)) {
        module = load_shared_object(bytes, size, record.resolver, &record);
    } else {
        module = reinterpret_cast<HMODULE>(map_pe_image(bytes, size, flags, record.resolver, &record.uBlockSize));
    }
    if (module) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_modules[module] = record;
    }
    return module;
}

FARPROC get_module_proc(HMODULE module, LPCSTR name_or_index)
{
    LoadedModule record;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_modules.find(module);
        if (it == g_modules.end()) {
            return nullptr;
        }
        record = it->second;
    }
    if (!record.pFile) {
        return find_pe_export(reinterpret_cast<const BYTE*>(module), record.uBlockSize, name_or_index);
    }
    const uintptr_t index = reinterpret_cast<uintptr_t>(name_or_index);
    if (index < 0x400) {
        // Ordinals of shared objects count their exports in name order from 1.
        return record.resolver.get_proc_address(module, reinterpret_cast<LPCSTR>(index + 1));
    }
    return record.resolver.get_proc_address(module, name_or_index);
}

BOOL free_module_memory(HMODULE module)
{
    LoadedModule record;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_modules.find(module);
        if (it == g_modules.end()) {
            return FALSE;
        }
        record = it->second;
        g_modules.erase(it);
    }
    if (!record.pFile) {
        return VirtualFree(module, 0, MEM_RELEASE);
    }
    const BOOL freed = record.resolver.free_library(module);
    close_memory_file(record.pFile);
    return freed;
}
