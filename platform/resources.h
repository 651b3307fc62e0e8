#pragma once
// Resources: a table (type, name) -> (bytes, size) of the process, filled
// by linked-in code during static initialisation (see
// cmake/EmbedResource.cmake). Types and names are strings compared without
// regard to case, or integer IDs (MAKEINTRESOURCEA); "#211" and
// MAKEINTRESOURCEA(211) name the same resource. Every module handle,
// null included, sees the one table of the process.
#include "platform/win_types.h"

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_RCDATA MAKEINTRESOURCEA(10)

// Null when there is no such resource.
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The resource's bytes as a handle for LockResource; null for a null resource.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
// The first byte; the bytes stay valid until the process ends.
LPVOID WINAPI LockResource(HGLOBAL data);
// 0 for a null resource.
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

// Adds a resource whose `size` bytes at `data` stay valid while the process
// runs. FALSE when the data, type or name is null, a name is empty, or a
// resource of the same type and name is already registered (that one stays).
BOOL dusk_register_resource(LPCSTR type, LPCSTR name, const void* data, DWORD size);
