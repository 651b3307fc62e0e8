/*
 * Binds the entry points of a texture-set module into one table shared by the whole program and
 * forwards calls through it. The two bind functions differ only in how they look a name up; both
 * fill the table through the same template. The wrappers test their slot before calling, so they
 * can be used before any binding or after an incomplete one. The table does not keep the module
 * loaded: it must stay loaded while the wrappers are in use.
 */
#include "launcher/texture_set_binding.h"

#include "launcher/module_loader.h"
#include "platform/modules.h"

// The number after @ is the size of the arguments at 4 bytes each: four arguments make
// _TXS_GetTextureSize@16. bind() picks names by index, so a changed order here needs the same
// change there.
const char* const TEXTURE_SET_ENTRY_NAMES[10] = {
    "_TXS_LoadFromFile@4",    "_TXS_LoadFromMemory@8",  "_TXS_Delete@4",          "_TXS_GetLastError@0",
    "_TXS_GetTextureName@8",  "_TXS_GetTextureSize@16", "_TXS_GetTextureStatus@8", "_TXS_GetLayerStatus@12",
    "_TXS_RenderTexture@12",  "_TXS_RenderLayer@16",
};

namespace {

TextureSetTable g_table;

// Stores an untyped address in a typed slot. The slot's declared type decides how the entry is
// called, and nothing checks it against the module.
template <typename Fn>
void take(Fn& slot, FARPROC proc)
{
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

template <typename Lookup>
bool bind(Lookup lookup)
{
    // Clearing first means no pointer from an earlier module survives.
    g_table = TextureSetTable();
    take(g_table.load_file, lookup(TEXTURE_SET_ENTRY_NAMES[0]));
    take(g_table.load_memory, lookup(TEXTURE_SET_ENTRY_NAMES[1]));
    take(g_table.delete_set, lookup(TEXTURE_SET_ENTRY_NAMES[2]));
    take(g_table.last_error, lookup(TEXTURE_SET_ENTRY_NAMES[3]));
    take(g_table.texture_name, lookup(TEXTURE_SET_ENTRY_NAMES[4]));
    take(g_table.texture_size, lookup(TEXTURE_SET_ENTRY_NAMES[5]));
    take(g_table.texture_status, lookup(TEXTURE_SET_ENTRY_NAMES[6]));
    take(g_table.layer_status, lookup(TEXTURE_SET_ENTRY_NAMES[7]));
    take(g_table.render_texture, lookup(TEXTURE_SET_ENTRY_NAMES[8]));
    take(g_table.render_layer, lookup(TEXTURE_SET_ENTRY_NAMES[9]));
    const TextureSetTable& t = g_table;
    // One missing entry makes the result false, yet the entries that were found stay bound and
    // their wrappers still call them.
    return t.load_file && t.load_memory && t.delete_set && t.last_error && t.texture_name && t.texture_size &&
           t.texture_status && t.layer_status && t.render_texture && t.render_layer;
}

}  // namespace

bool bind_texture_set_file(HMODULE module)
{
    // A null module also drops the earlier binding, so every wrapper then returns 0 or null.
    if (!module) {
        g_table = TextureSetTable();
        return false;
    }
    return bind([&](const char* name) { return GetProcAddress(module, name); });
}

bool bind_texture_set_memory(HMODULE module)
{
    if (!module) {
        g_table = TextureSetTable();
        return false;
    }
    return bind([&](const char* name) { return get_module_proc(module, name); });
}

// The reference is to the live table, so a later bind changes what its holder sees.
const TextureSetTable& texture_set_table() { return g_table; }

TextureSetHandle texture_set_load_file(const char* path)
{
    return g_table.load_file ? g_table.load_file(path) : nullptr;
}
TextureSetHandle texture_set_load_memory(const void* data, int size)
{
    return g_table.load_memory ? g_table.load_memory(data, size) : nullptr;
}
int texture_set_delete(TextureSetHandle set) { return g_table.delete_set ? g_table.delete_set(set) : 0; }
int texture_set_last_error() { return g_table.last_error ? g_table.last_error() : 0; }
const char* texture_set_texture_name(TextureSetHandle set, int texture)
{
    return g_table.texture_name ? g_table.texture_name(set, texture) : nullptr;
}
int texture_set_texture_size(TextureSetHandle set, int texture, int* width, int* height)
{
    return g_table.texture_size ? g_table.texture_size(set, texture, width, height) : 0;
}
int texture_set_texture_status(TextureSetHandle set, int texture)
{
    return g_table.texture_status ? g_table.texture_status(set, texture) : 0;
}
int texture_set_layer_status(TextureSetHandle set, int texture, int layer)
{
    return g_table.layer_status ? g_table.layer_status(set, texture, layer) : 0;
}
int texture_set_render_texture(TextureSetHandle set, int texture, int time)
{
    return g_table.render_texture ? g_table.render_texture(set, texture, time) : 0;
}
int texture_set_render_layer(TextureSetHandle set, int texture, int layer, int time)
{
    return g_table.render_layer ? g_table.render_layer(set, texture, layer, time) : 0;
}
