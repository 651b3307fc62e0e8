/*
 * Loads real test modules from disk through ClassRegistryC::load_plugins and checks which classes
 * were registered, what went to the debug output and whether modules were unloaded again. The
 * fixture routes debug output into m_sLog and builds plugin folders by copying modules from
 * DUSK_TEST_PLUGINS into a temporary folder. Mapped modules are looked up in /proc/self/maps, so
 * the unload checks need Linux. The current directory belongs to the whole process, which is why
 * many tests record it before loading and compare it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/debug_output.h"
#include "platform/win_types.h"
#include "player/sdk/class_registry.h"
#include "player/sdk/data_object.h"
#include "fake_class_desc.h"
#include "tests/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Both plain_a.dll and plain_b.dll offer a class under this ID; the flag on the created object,
// MARK_A or MARK_B, tells which module's descriptor made it.
const ClassIdC SHARED_ID(0x7E570001, 1);
const int MARK_A = 11;
const int MARK_B = 12;

void collect(const char* text, void* user) { *static_cast<std::string*>(user) += text; }

// Lines of the address space that name `path`: a module file still mapped.
bool is_mapped(const fs::path& path)
{
    // The kernel lists mapped files by absolute path and drops their entries once they are
    // unmapped, so the path passed in has to be absolute for the substring search to mean
    // anything.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(path.string()) != std::string::npos)
            return true;
    }
    return false;
}

class PluginLoadingTest : public testing::Test {
protected:
    // The hook holds a raw pointer to m_sLog, so TearDown has to clear it before the fixture and
    // its string are destroyed.
    void SetUp() override { dusk_set_debug_output_hook(collect, &m_sLog); }
    void TearDown() override { dusk_set_debug_output_hook(nullptr, nullptr); }

    // A folder holding copies of the named test modules.
    fs::path folder_with(std::initializer_list<const char*> modules, const char* name = "plugins")
    {
        fs::path folder = m_temp.path() / name;
        fs::create_directories(folder);
        // copy_file throws when the target exists, so a second call in one test with the same
        // module needs another folder name.
        for (const char* module : modules)
            fs::copy_file(fs::path(DUSK_TEST_PLUGINS) / module, folder / module);
        return folder;
    }

    // The flag of an object made for the shared class ID: which module won.
    int shared_mark(ClassRegistryC& registry)
    {
        // The -1 for a missing class matches neither mark, so the caller's comparison fails; the
        // flag is read before release, which may destroy the object.
        DataObjectI* object = registry.create_class(SHARED_ID);
        if (!object)
            return -1;
        int mark = object->get_flag();
        object->release();
        return mark;
    }

    // Declared first, so it is built before the temporary folder and destroyed after it; several
    // tests below move the current directory.
    CurrentDirectoryGuard m_guard;
    TempFolder m_temp;
    std::string m_sLog;
};

TEST_F(PluginLoadingTest, PlainNamesLoadAndANullDescriptorIsSkipped)
{
    fs::path folder = folder_with({"plain_a.dll"});
    fs::path before = fs::current_path();
    ClassRegistryC registry;
    registry.load_plugins(folder.c_str());

    // The module announces 3 classes but only two names follow: the null descriptor is part of its
    // count yet is not registered, hence the class count of 2 below.
    EXPECT_EQ(m_sLog,
              "Loading plugin plain_a.dll...\n"
              "API version: 0.7\n"
              "3 classes\n"
              " * Shared A\n"
              " * Own A\n");
    ASSERT_EQ(registry.get_class_count(), 2);
    EXPECT_STREQ(registry.get_dll_name(0), "plain_a.dll");
    EXPECT_STREQ(registry.get_dll_name(1), "plain_a.dll");
    EXPECT_EQ(registry.get_classdesc(0)->get_class_id(), SHARED_ID);
    EXPECT_EQ(registry.get_classdesc(1)->get_class_id(), ClassIdC(0x7E570000, MARK_A));
    EXPECT_EQ(shared_mark(registry), MARK_A);
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(PluginLoadingTest, RejectedModulesAreReportedAndUnloaded)
{
    struct Case {
        const char* module;
        const char* log;
    };
    const Case cases[] = {
        {"version_1_7.dll", "Loading plugin version_1_7.dll...\nAPI version: 1.7\nFailed.\n"},
        {"no_count.dll", "Loading plugin no_count.dll...\nDLL_IFACE: class_desc_count failed\nFailed.\n"},
        {"no_version.dll",
         "Loading plugin no_version.dll...\nDLL_IFACE: class_api_version failed\nFailed.\n"},
        {"no_name.dll", "Loading plugin no_name.dll...\nDLL_IFACE: class_dll_name failed\nFailed.\n"},
        {"no_desc.dll", "Loading plugin no_desc.dll...\nDLL_IFACE: class_classdesc failed\nFailed.\n"},
    };
    for (const Case& c : cases) {
        // All cases share the fixture's log, so without this the second comparison would still see
        // the first module's text.
        m_sLog.clear();
        fs::path folder = folder_with({c.module}, c.module);
        ClassRegistryC registry;
        registry.load_plugins(folder.c_str());
        EXPECT_EQ(m_sLog, c.log);
        EXPECT_EQ(registry.get_class_count(), 0) << c.module;
        // The registry is still alive here, so the module must have been unmapped when it was
        // rejected, not by the registry's destructor.
        EXPECT_FALSE(is_mapped(folder / c.module)) << c.module;
    }
}

TEST_F(PluginLoadingTest, FileThatIsNoModuleFailsAndOtherFilesAreNotTried)
{
    fs::path folder = folder_with({});
    std::ofstream(folder / "broken.dll") << "no module";
    std::ofstream(folder / "notes.txt") << "not a dll";
    ClassRegistryC registry;
    registry.load_plugins(folder.c_str());
    // The whole log is compared, so the absence of notes.txt proves that it was not even tried.
    EXPECT_EQ(m_sLog, "Loading plugin broken.dll...\nFailed.\n");
    EXPECT_EQ(registry.get_class_count(), 0);
}

TEST_F(PluginLoadingTest, WholeTestFolderLoadsTheGoodModulesOnly)
{
    fs::path before = fs::current_path();
    ClassRegistryC registry;
    registry.load_plugins(DUSK_TEST_PLUGINS);

    // A multiset, because the module name comes back once per class: twice for plain_a.dll and
    // once for plain_b.dll.
    std::multiset<std::string> modules;
    for (int i = 0; i < registry.get_class_count(); ++i)
        modules.insert(registry.get_dll_name(i));
    EXPECT_EQ(modules, (std::multiset<std::string>{"plain_a.dll", "plain_a.dll", "plain_b.dll"}));
    // The order of a folder listing is not fixed, so each module's block is searched for on its
    // own instead of comparing the whole log.
    for (const char* piece : {"Loading plugin version_1_7.dll...\nAPI version: 1.7\nFailed.\n",
                              "Loading plugin no_name.dll...\nDLL_IFACE: class_dll_name failed\nFailed.\n",
                              "Loading plugin plain_b.dll...\nAPI version: 0.7\n1 classes\n * Shared B\n"})
        EXPECT_NE(m_sLog.find(piece), std::string::npos) << piece;
    EXPECT_EQ(fs::current_path(), before);

    // Whichever module the folder listed first owns the shared class ID.
    int first_shared = -1;
    for (int i = 0; i < registry.get_class_count() && first_shared < 0; ++i) {
        if (registry.get_classdesc(i)->get_class_id() == SHARED_ID)
            first_shared = i;
    }
    ASSERT_GE(first_shared, 0);
    std::string owner = registry.get_dll_name(first_shared);
    EXPECT_EQ(shared_mark(registry), owner == "plain_a.dll" ? MARK_A : MARK_B);
}

TEST_F(PluginLoadingTest, EarlierRegisteredClassWins)
{
    // Separate folders let the test choose the load order, which a listing of one folder would
    // leave open.
    fs::path a = folder_with({"plain_a.dll"}, "a");
    fs::path b = folder_with({"plain_b.dll"}, "b");
    {
        ClassRegistryC registry;
        registry.load_plugins(b.c_str());
        registry.load_plugins(a.c_str());
        EXPECT_EQ(shared_mark(registry), MARK_B);
    }
    {
        ClassRegistryC registry;
        registry.load_plugins(a.c_str());
        registry.load_plugins(b.c_str());
        EXPECT_EQ(shared_mark(registry), MARK_A);
        // A built-in class registered afterwards does not override it.
        FakeDescC builtin(SHARED_ID);
        registry.register_internal_class(&builtin);
        EXPECT_EQ(shared_mark(registry), MARK_A);
        EXPECT_EQ(builtin.m_iCreated, 0);
    }
}

TEST_F(PluginLoadingTest, MissingFolderLoadsNothingAndKeepsTheDirectory)
{
    fs::current_path(m_temp.path());
    fs::path before = fs::current_path();
    ClassRegistryC registry;
    registry.load_plugins("plugins");
    registry.load_plugins(nullptr);
    EXPECT_EQ(registry.get_class_count(), 0);
    EXPECT_EQ(m_sLog, "");
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(PluginLoadingTest, DirectoryIsRestoredAfterFailingModules)
{
    fs::path folder = folder_with({"no_name.dll", "version_1_7.dll", "plain_b.dll"});
    std::ofstream(folder / "broken.dll") << "no module";
    fs::current_path(m_temp.path());
    fs::path before = fs::current_path();
    ClassRegistryC registry;
    registry.load_plugins("plugins");
    // Three of the four files fail to load; the one class comes from plain_b.dll, wherever the
    // listing placed it among them.
    EXPECT_EQ(registry.get_class_count(), 1);
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(PluginLoadingTest, DirectoryLongerThanMaxPathIsRestored)
{
    fs::path deep = m_temp.path();
    // Each round adds a separator and 50 letters, 51 characters, until the path passes twice
    // MAX_PATH. It grows by many short components because file systems limit the length of a
    // single name.
    while (deep.string().size() <= 2 * MAX_PATH)
        deep /= std::string(50, 'x');
    fs::create_directories(deep / "plugins");
    fs::copy_file(fs::path(DUSK_TEST_PLUGINS) / "plain_a.dll", deep / "plugins" / "plain_a.dll");
    fs::current_path(deep);
    fs::path before = fs::current_path();

    ClassRegistryC registry;
    // The relative name keeps the argument short, so only the current directory to be saved and
    // restored is long.
    registry.load_plugins("plugins");
    EXPECT_EQ(registry.get_class_count(), 2);
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(PluginLoadingTest, DestroyingTheRegistryUnloadsItsModules)
{
    fs::path folder = folder_with({"plain_a.dll"});
    {
        ClassRegistryC registry;
        registry.load_plugins(folder.c_str());
        ASSERT_EQ(registry.get_class_count(), 2);
        // Checked while the registry lives, so that the false result after the scope means
        // unloaded and not never loaded.
        EXPECT_TRUE(is_mapped(folder / "plain_a.dll"));
    }
    EXPECT_FALSE(is_mapped(folder / "plain_a.dll"));
}

}  // namespace
