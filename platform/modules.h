#pragma once
// Modules: this platform's shared objects under their Win32 names.
//
// A name without a slash is looked up in the executable's folder first, then
// in the current directory (never on the system's library path). Lookups by
// name find only what the module itself defines. "_name@N" (the x86 stdcall
// decoration) finds "name"; names with MSVC decoration ("?name@@...") are not
// found, so loaders fall back to the plain name. An ordinal (a value below
// 0x10000 in place of the name) counts the module's exports in name order,
// starting at 1.
#include "platform/win_types.h"

HMODULE WINAPI LoadLibraryA(LPCSTR file_name);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name);
BOOL WINAPI FreeLibrary(HMODULE module);
// The executable's real path (whatever the command line called it), the
// folder LoadLibraryA looks in first; only the executable (a null module)
// is known. Returns the length; a path that does not fit is cut to size - 1
// characters and `size` is returned. 0 when the system does not say.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size);

#include <string>

namespace platform {
// True when the file is an object of this process's kind whose header,
// segment table and every segment's bytes lie inside it: LoadLibraryA loads
// nothing else, so a file cut short fails to load instead of crashing.
bool module_file_is_whole(const std::string& path);
}  // namespace platform
