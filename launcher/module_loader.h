#pragma once
// Modules run from memory: PE images mapped by our own loader, and this
// platform's shared objects handed to the system loader without a file on disk.
#include <cstddef>

#include "launcher/pe_image.h"
#include "platform/win_types.h"

// Flag of load_module_memory: lay the image out only, without relocating it
// or calling its entry point.
constexpr DWORD LOAD_MODULE_MAP_ONLY = 0x1;

// The value written into an import slot that cannot be resolved.
constexpr DWORD UNRESOLVED_IMPORT = 0xDEEDBEAF;

// Maps the module image of size bytes at image. Returns the module handle, or
// null for no image, a damaged one, no memory, or an entry point that fails.
HMODULE load_module_memory(const void* image, size_t size, DWORD flags);

// An export of a module of load_module_memory: a value of name_or_index below
// 0x400 is a 0-based index into the export address table (for a shared object:
// the exports in name order), anything else the address of a name. Null when
// absent.
FARPROC get_module_proc(HMODULE module, LPCSTR name_or_index);

// Frees a module of load_module_memory with everything it holds. FALSE for a
// handle that is not one.
BOOL free_module_memory(HMODULE module);

// The section header of a mapped image that holds rva, or null.
const IMAGE_SECTION_HEADER* find_section_for_rva(const IMAGE_NT_HEADERS32* headers, DWORD rva);
const IMAGE_SECTION_HEADER* find_section_for_rva(const IMAGE_NT_HEADERS64* headers, DWORD rva);

// How imports of PE images and shared objects from memory reach the system
// loader: LoadLibraryA, GetProcAddress and FreeLibrary unless replaced.
struct ModuleResolver {
    HMODULE (*load_library)(LPCSTR name);
    FARPROC (*get_proc_address)(HMODULE module, LPCSTR name);
    BOOL (*free_library)(HMODULE module);
};
// Null restores the system loader. Modules keep the resolver they were loaded with.
void set_module_resolver(const ModuleResolver* resolver);
