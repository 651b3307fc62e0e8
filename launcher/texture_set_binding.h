#pragma once
// The ten entry points of a texture-set module, bound by their decorated
// names, and a call wrapper for each. Nothing in the launcher calls them.
// A wrapper whose entry the module lacks returns 0 (or null) and calls
// nothing.
#include "platform/win_types.h"

typedef void* TextureSetHandle;

struct TextureSetTable {
    TextureSetHandle(WINAPI* load_file)(const char* path) = nullptr;
    TextureSetHandle(WINAPI* load_memory)(const void* data, int size) = nullptr;
    int(WINAPI* delete_set)(TextureSetHandle set) = nullptr;
    int(WINAPI* last_error)() = nullptr;
    const char*(WINAPI* texture_name)(TextureSetHandle set, int texture) = nullptr;
    int(WINAPI* texture_size)(TextureSetHandle set, int texture, int* width, int* height) = nullptr;
    int(WINAPI* texture_status)(TextureSetHandle set, int texture) = nullptr;
    int(WINAPI* layer_status)(TextureSetHandle set, int texture, int layer) = nullptr;
    int(WINAPI* render_texture)(TextureSetHandle set, int texture, int time) = nullptr;
    int(WINAPI* render_layer)(TextureSetHandle set, int texture, int layer, int time) = nullptr;
};

// The decorated names, in the table's order.
extern const char* const TEXTURE_SET_ENTRY_NAMES[10];

// From a module loaded by LoadLibraryA (GetProcAddress) or mapped by
// load_module_memory (get_module_proc); the table is replaced. True when all
// ten were found.
bool bind_texture_set_file(HMODULE module);
bool bind_texture_set_memory(HMODULE module);
const TextureSetTable& texture_set_table();

TextureSetHandle texture_set_load_file(const char* path);
TextureSetHandle texture_set_load_memory(const void* data, int size);
int texture_set_delete(TextureSetHandle set);
int texture_set_last_error();
const char* texture_set_texture_name(TextureSetHandle set, int texture);
int texture_set_texture_size(TextureSetHandle set, int texture, int* width, int* height);
int texture_set_texture_status(TextureSetHandle set, int texture);
int texture_set_layer_status(TextureSetHandle set, int texture, int layer);
int texture_set_render_texture(TextureSetHandle set, int texture, int time);
int texture_set_render_layer(TextureSetHandle set, int texture, int layer, int time);
