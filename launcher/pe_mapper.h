#pragma once
// Lays a PE image out in a block of its own: sections, base relocations,
// imports, section protections and the entry point.
#include <cstddef>

#include "launcher/module_loader.h"

// The block (its base is the module handle), or null. uBlockSize receives the
// block's size. Does not register the module.
BYTE* map_pe_image(const BYTE* pImage, size_t uSize, DWORD uFlags, const ModuleResolver& resolver,
    size_t* pBlockSize);

// An export of a mapped block, by index (below 0x400) or by name.
FARPROC find_pe_export(const BYTE* pBlock, size_t uBlockSize, LPCSTR name_or_index);
