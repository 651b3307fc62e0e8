#include "launcher/plugin_loading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/module_loader.h"
#include "launcher/resources.h"
#include "launcher_files.h"
#include "platform/modules.h"
#include "player/sdk/plugin_exports.h"
#include "tests/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A name that is not exported comes back as a null function pointer, so callers check the result
// before calling it. The step through void* keeps compilers from warning about a cast between
// unrelated function types.
template <typename Fn>
Fn entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(get_module_proc(module, name)));
}

struct Registered {
    std::vector<std::string> aNames;
    // The callback holds a pointer to this object, which must therefore stay in place while a
    // loader can still call it. It uses each descriptor without a null check.
    ClassRegisterFn sink()
    {
        return [this](PluginClass::ClassDescC* desc) { aNames.push_back(desc->get_name()); };
    }
};

// Plugin files are taken from the current directory (the test executable's
// folder holds none of these names).
class PluginLoading : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* module : {DUSK_AVIPLUGIN_MODULE, DUSK_BLURPLUGIN_MODULE})
            fs::copy_file(module, m_folder.path() / fs::path(module).filename());
        // The copy has a name of its own, so the file case in FailuresNameTheModule expects a
        // different name in its message than the resource case.
        fs::copy_file(fs::path(DUSK_LAUNCHER_FIXTURES) / "version_only.dll", m_folder.path() / "version_only_copy.dll");
        // Comes last, because a relative path in the module macros would no longer resolve after
        // the change.
        fs::current_path(m_folder.path());
    }

    CurrentDirectoryGuard m_restore;
    TempFolder m_folder;
};

TEST_F(PluginLoading, StandInsRegisterNoClassesFromMemoryOrFile)
{
    for (const char* name : {"aviplugin.dll", "blurplugin.dll"}) {
        SCOPED_TRACE(name);
        Registered registered;
        LaunchFailure failure;
        HMODULE mapped = nullptr;
        HMODULE loaded = nullptr;
        EXPECT_TRUE(load_plugin_memory(name, registered.sink(), &failure, &mapped)) << failure.m_sText;
        EXPECT_TRUE(load_plugin_file(name, registered.sink(), &failure, &loaded)) << failure.m_sText;
        // Both loads share one list, so this single check covers the two of them.
        EXPECT_TRUE(registered.aNames.empty());
        // Each handle goes back through the counterpart of its loader: free_module_memory for a
        // mapped image, FreeLibrary for a file.
        EXPECT_TRUE(free_module_memory(mapped));
        EXPECT_TRUE(FreeLibrary(loaded));
    }
}

TEST_F(PluginLoading, EveryDescriptorIsRegisteredInOrderSkippingNull)
{
    const std::vector<std::string> expected = {"First fixture class", "Second fixture class"};
    Registered from_memory;
    LaunchFailure failure;
    HMODULE module = nullptr;
    ASSERT_TRUE(load_plugin_memory("classes.dll", from_memory.sink(), &failure, &module)) << failure.m_sText;
    // Comparing whole vectors also catches a descriptor registered twice, left out or out of
    // order.
    EXPECT_EQ(from_memory.aNames, expected);
    EXPECT_TRUE(free_module_memory(module));

    // The executable's folder holds classes.dll.
    Registered from_file;
    ASSERT_TRUE(load_plugin_file("classes.dll", from_file.sink(), &failure, &module)) << failure.m_sText;
    EXPECT_EQ(from_file.aNames, expected);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(PluginLoading, FailuresNameTheModule)
{
    struct Case {
        const char* what;
        // Both loaders have this signature, which lets one table drive them.
        bool (*load)(const char*, const ClassRegisterFn&, LaunchFailure*, HMODULE*);
        const char* name;
    } cases[] = {
        {"no resource", load_plugin_memory, "nothere.dll"},
        {"no file", load_plugin_file, "nothere.dll"},
        {"resource without the entries", load_plugin_memory, "version_only.dll"},
        {"file without the entries", load_plugin_file, "version_only_copy.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registered registered;
        LaunchFailure failure;
        // No handle is asked for, so the loaders also have to accept a null module pointer.
        EXPECT_FALSE(c.load(c.name, registered.sink(), &failure, nullptr));
        EXPECT_EQ(failure.m_sText, std::string(c.name) + " failed to be loaded.");
        EXPECT_EQ(failure.m_iExitCode, 1);
        EXPECT_TRUE(registered.aNames.empty());
    }
}

// What the launcher relies on of the stand-ins: exactly the four entries, in
// name order, with the module's own name.
TEST(StandInModules, ExportTheFourEntriesUnderTheirOwnNames)
{
    const char* const entries[] = {"get_api_version", "get_classdesc", "get_classdesc_count", "get_dll_name"};
    for (const char* name : {"aviplugin.dll", "blurplugin.dll"}) {
        SCOPED_TRACE(name);
        ResourceData image = get_resource_data("DLL", name);
        HMODULE module = load_module_memory(image.m_pData, image.m_uSize, 0);
        ASSERT_NE(module, nullptr);
        // A small integer passed as the name pointer selects an export by zero-based index: 0 must
        // give the same address as get_api_version, 3 the same as get_dll_name, and 4 is past the
        // end and gives null.
        for (uintptr_t i = 0; i < 4; ++i)
            EXPECT_EQ(get_module_proc(module, reinterpret_cast<LPCSTR>(i)), get_module_proc(module, entries[i]));
        EXPECT_EQ(get_module_proc(module, reinterpret_cast<LPCSTR>(uintptr_t(4))), nullptr);

        auto version = entry<GetApiVersionFn>(module, "get_api_version");
        auto count = entry<GetClassdescCountFn>(module, "get_classdesc_count");
        auto desc = entry<GetClassdescFn>(module, "get_classdesc");
        auto dll_name = entry<GetDllNameFn>(module, "get_dll_name");
        ASSERT_TRUE(version && count && desc && dll_name);
        EXPECT_EQ(version(), 7);
        // A count of zero is why the first test sees no class registered from these modules.
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(desc(0), nullptr);
        EXPECT_STREQ(dll_name(), name);
        free_module_memory(module);
    }
}

}  // namespace
