// The two bindings nothing in the launcher calls: a plugin's entries by
// export index and a texture-set module's ten entries, each from a module
// loaded from its file and from one mapped from memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "launcher/module_loader.h"
#include "launcher/plugin_entries.h"
#include "launcher/texture_set_binding.h"
#include "platform/modules.h"
#include "tests/launcher/launcher_files.h"

namespace {

// A module both ways: loaded from its file, and mapped from its bytes.
struct LoadedBothWays {
    // Neither load is checked here. A failure leaves its handle null, so each test asserts both
    // handles before using them.
    explicit LoadedBothWays(const char* path) : bytes(file_bytes(path))
    {
        file = LoadLibraryA(path);
        mapped = load_module_memory(bytes.data(), bytes.size(), 0);
    }
    // Releases each handle in the way that matches its load and skips one that is null. The
    // members are destroyed after this body, so the bytes still exist while the mapped image is
    // freed.
    ~LoadedBothWays()
    {
        if (mapped)
            free_module_memory(mapped);
        if (file)
            FreeLibrary(file);
    }
    std::string bytes;
    HMODULE file = nullptr;
    HMODULE mapped = nullptr;
};

TEST(PluginEntriesByIndex, BindTheFourEntriesInNameOrder)
{
    LoadedBothWays module(DUSK_CLASSES_MODULE);
    ASSERT_NE(module.file, nullptr);
    ASSERT_NE(module.mapped, nullptr);
    for (bool from_file : {true, false}) {
        SCOPED_TRACE(from_file ? "file" : "memory");
        // A new object for each round, so pointers from the file binding cannot make the memory
        // binding pass.
        PluginEntries entries;
        ASSERT_TRUE(from_file ? bind_plugin_entries_file(module.file, &entries)
                              : bind_plugin_entries_memory(module.mapped, &entries));
        ASSERT_TRUE(entries.get_api_version && entries.get_classdesc && entries.get_classdesc_count &&
                    entries.get_dll_name);
        EXPECT_EQ(entries.get_api_version(), 7);
        // The count includes empty slots: it is 3, yet index 1 below gives null. Code that walks
        // the descriptors has to test each one.
        EXPECT_EQ(entries.get_classdesc_count(), 3);
        ASSERT_NE(entries.get_classdesc(0), nullptr);
        EXPECT_STREQ(entries.get_classdesc(0)->get_name(), "First fixture class");
        EXPECT_EQ(entries.get_classdesc(1), nullptr);
        EXPECT_STREQ(entries.get_dll_name(), "classes fixture");
    }
}

TEST(PluginEntriesByIndex, MissingEntriesStayNull)
{
    LoadedBothWays module(DUSK_VERSION_ONLY_MODULE);
    ASSERT_NE(module.file, nullptr);
    ASSERT_NE(module.mapped, nullptr);
    for (bool from_file : {true, false}) {
        SCOPED_TRACE(from_file ? "file" : "memory");
        PluginEntries entries;
        // A lambda without captures converts to a plain function pointer. The null check on
        // get_dll_name below then proves that binding clears an old value instead of leaving it.
        entries.get_dll_name = [] { return "stale"; };  // replaced by the binding
        EXPECT_FALSE(from_file ? bind_plugin_entries_file(module.file, &entries)
                               : bind_plugin_entries_memory(module.mapped, &entries));
        // A false result does not mean that nothing was bound: the entry that was found is filled
        // in and can be called.
        ASSERT_NE(entries.get_api_version, nullptr);
        EXPECT_EQ(entries.get_api_version(), 7);
        EXPECT_EQ(entries.get_classdesc, nullptr);
        EXPECT_EQ(entries.get_classdesc_count, nullptr);
        EXPECT_EQ(entries.get_dll_name, nullptr);
    }
    PluginEntries none;
    EXPECT_FALSE(bind_plugin_entries_file(nullptr, &none));
    EXPECT_FALSE(bind_plugin_entries_memory(nullptr, &none));
    // The module is valid here, so the refusal comes from the null output pointer alone.
    EXPECT_FALSE(bind_plugin_entries_memory(module.mapped, nullptr));
}

// Every wrapper reaches its own entry with its own arguments.
void expect_every_wrapper_works(bool with_render_layer)
{
    // Works on whichever module was bound last, so a caller must bind first. The expected numbers
    // depend on the arguments, which shows that they arrive: status 103 for texture 3, 34 for
    // texture 3 with layer 4, and 42 for 2 with 40.
    TextureSetHandle set = texture_set_load_file("sea.txs");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(texture_set_load_file("x.txs"), nullptr);
    EXPECT_EQ(texture_set_last_error(), 17);
    const char bytes[4] = {1, 2, 3, 4};
    // Only the size differs between these two calls, 4 against 3, so the null result shows that
    // the size is passed on.
    EXPECT_EQ(texture_set_load_memory(bytes, 4), set);
    EXPECT_EQ(texture_set_load_memory(bytes, 3), nullptr);
    EXPECT_STREQ(texture_set_texture_name(set, 2), "sea");
    int width = 0;
    int height = 0;
    EXPECT_EQ(texture_set_texture_size(set, 1, &width, &height), 1);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 64);
    EXPECT_EQ(texture_set_texture_status(set, 3), 103);
    EXPECT_EQ(texture_set_layer_status(set, 3, 4), 34);
    EXPECT_EQ(texture_set_render_texture(set, 2, 40), 42);
    // 115 matches 3 * 5 + 100. When the module lacks this entry, the wrapper answers 0 instead of
    // calling through a null pointer.
    EXPECT_EQ(texture_set_render_layer(set, 3, 5, 100), with_render_layer ? 115 : 0);
    EXPECT_EQ(texture_set_delete(set), 1);
}

TEST(TextureSetBinding, BindsTheTenEntriesByTheirDecoratedNames)
{
    LoadedBothWays module(DUSK_TEXTURE_SET_MODULE);
    ASSERT_NE(module.file, nullptr);
    ASSERT_NE(module.mapped, nullptr);
    EXPECT_TRUE(bind_texture_set_file(module.file));
    expect_every_wrapper_works(true);
    // Binding again replaces the table filled from the file, so the second pass runs through the
    // mapped module.
    EXPECT_TRUE(bind_texture_set_memory(module.mapped));
    expect_every_wrapper_works(true);
    // The table outlives this test, so it is unbound before the destructor releases the module its
    // pointers lead into.
    bind_texture_set_memory(nullptr);
}

TEST(TextureSetBinding, AMissingEntryIsNullAndItsWrapperCallsNothing)
{
    LoadedBothWays module(DUSK_TEXTURE_SET_PARTIAL);
    ASSERT_NE(module.file, nullptr);
    ASSERT_NE(module.mapped, nullptr);
    for (bool from_file : {true, false}) {
        SCOPED_TRACE(from_file ? "file" : "memory");
        EXPECT_FALSE(from_file ? bind_texture_set_file(module.file) : bind_texture_set_memory(module.mapped));
        // One missing entry makes the binding report failure, but its neighbours are still bound,
        // as the next check and the wrapper calls show.
        EXPECT_EQ(texture_set_table().render_layer, nullptr);
        EXPECT_NE(texture_set_table().render_texture, nullptr);
        expect_every_wrapper_works(false);
    }
    // Nothing bound: every wrapper answers 0 or null.
    EXPECT_FALSE(bind_texture_set_file(nullptr));
    // This name loaded while a module was bound, so the null comes from the empty table and not
    // from the name.
    EXPECT_EQ(texture_set_load_file("sea.txs"), nullptr);
    EXPECT_EQ(texture_set_last_error(), 0);
    EXPECT_EQ(texture_set_texture_name(nullptr, 0), nullptr);
    EXPECT_EQ(texture_set_render_layer(nullptr, 1, 1, 1), 0);
}

}  // namespace
