#pragma once
// Reserving, committing and protecting pages: VirtualAlloc, VirtualFree and
// VirtualProtect with their Win32 semantics over anonymous mappings.
#include "platform/win_types.h"

typedef size_t SIZE_T;

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_RELEASE 0x00008000

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80

// MEM_RESERVE reserves the pages of [address, address + size), with the
// address rounded down to the 64 KiB allocation granularity; a null address
// lets the system choose. MEM_COMMIT commits pages of a reserved region (with
// a null address it reserves too). A requested address that is not free fails.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocation_type, DWORD protect);
// Only MEM_RELEASE of a whole region: the region's base and a size of 0.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD free_type);
// Changes the protection of committed pages of one region; old_protect gets
// the previous protection of the first page.
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD new_protect, DWORD* old_protect);
