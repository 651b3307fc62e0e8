/*
 * Checks how modules are found, loaded and searched for exports, and how the program's own path is
 * reported. The probe modules export probe_value, whose number tells which copy was loaded: 1 for
 * the one beside the executable, 3 for the one found only in the current directory, 4 for the one
 * in its sub folder. The fixture moves the process into DUSK_PROBE_CWD before each test, and the
 * relative names depend on that.
 */
#include "platform/modules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>

#include "temp_folder.h"

namespace {

typedef int (*IntFn)();
typedef int (*IntIntFn)(int);

// The step through void* avoids the compiler warning about casts between unrelated function
// pointer types. It also hides a wrong Fn, so the caller must name the real signature; calling
// through another one is undefined.
template <typename Fn>
Fn as(FARPROC proc)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

// GetProcAddress takes a small integer in place of the name pointer as an ordinal. The result is a
// number in pointer form and must not be read through.
LPCSTR ordinal(uintptr_t value) { return reinterpret_cast<LPCSTR>(value); }

// The PROBE_VALUE of the module a name loads, or -1 when nothing loads.
int probe(const char* name)
{
    HMODULE module = LoadLibraryA(name);
    if (!module)
        return -1;
    IntFn value = as<IntFn>(GetProcAddress(module, "probe_value"));
    // A module that loads but lacks the export gives -2, which keeps it apart from the -1 of a
    // failed load.
    int result = value ? value() : -2;
    // The module is released only after the call, since the function's code lives in it.
    EXPECT_TRUE(FreeLibrary(module));
    return result;
}

class ModulesTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::current_path(DUSK_PROBE_CWD); }

    // As a member it is built before SetUp runs and destroyed after the test is over, so it spans
    // every change of directory made in between.
    CurrentDirectoryGuard m_guard;
};

TEST_F(ModulesTest, SearchesTheExecutablesFolderBeforeTheCurrentDirectory)
{
    // probe.dll exists in both; cwd_only.dll only in the current directory.
    EXPECT_EQ(probe("probe.dll"), 1);
    EXPECT_EQ(probe("cwd_only.dll"), 3);
    EXPECT_EQ(probe("nowhere.dll"), -1);
}

TEST_F(ModulesTest, NameWithAFolderIsTakenRelativeToTheCurrentDirectory)
{
    EXPECT_EQ(probe("sub\\probe.dll"), 4);
    EXPECT_EQ(probe("sub/probe.dll"), 4);
    // A drive letter and leading backslash still lead to the sub folder of the current directory,
    // as the 4 shows.
    EXPECT_EQ(probe("C:\\sub\\probe.dll"), 4);
    EXPECT_EQ(probe((std::filesystem::path(DUSK_PROBE_CWD) / "sub" / "probe.dll").c_str()), 4);
    // A name with a folder is looked for in that folder alone: cwd_only.dll exists one level up
    // and must not be picked up instead.
    EXPECT_EQ(probe("sub\\cwd_only.dll"), -1);
}

TEST_F(ModulesTest, FileThatIsNoModuleDoesNotLoad)
{
    TempFolder folder;
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the load.
    std::ofstream(folder.path() / "broken.dll") << "not a module";
    std::filesystem::current_path(folder.path());
    EXPECT_EQ(LoadLibraryA("broken.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

// A module file cut short: the system loader would map its segments past the
// end of the file and die of SIGBUS on the first touch. Cuts inside the
// header, the segment table and each segment of probe.dll (its last segment
// ends past 12,000 bytes) all fail to load; the whole file loads.
TEST_F(ModulesTest, ModuleFileCutShortDoesNotLoad)
{
    const std::filesystem::path whole = std::filesystem::path(DUSK_PROBE_CWD) / ".." / "probe.dll";
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The longest cut below is 12000 bytes, so the file has to be longer for that cut to remove
    // something.
    ASSERT_GT(bytes.size(), 12300u);
    TempFolder folder;
    std::filesystem::current_path(folder.path());
    for (size_t length : {size_t{0}, size_t{20}, size_t{64}, size_t{100}, size_t{1000}, size_t{3000},
                          size_t{4200}, size_t{8300}, size_t{12000}}) {
        SCOPED_TRACE(length);
        // Opening the file again empties it, so each pass leaves exactly the first length bytes.
        std::ofstream(folder.path() / "cut.dll", std::ios::binary) << bytes.substr(0, length);
        HMODULE module = LoadLibraryA("./cut.dll");
        EXPECT_EQ(module, nullptr);
        if (module)
            FreeLibrary(module);
    }
    std::ofstream(folder.path() / "cut.dll", std::ios::binary) << bytes;
    // The whole file loading under the same name and folder shows that the failures above came
    // from the cuts.
    EXPECT_EQ(probe("./cut.dll"), 1);
}

TEST_F(ModulesTest, StdcallDecorationFindsThePlainName)
{
    HMODULE module = LoadLibraryA("probe.dll");
    ASSERT_NE(module, nullptr);
    struct Case {
        const char* name;
        bool found;
    };
    // The plain name is found behind a decoration only when both the leading underscore and an @
    // followed by nothing but digits are there. The number itself is not compared with the
    // arguments: probe_twice takes one int, yet @12 finds it as well as @4.
    const Case cases[] = {
        {"probe_twice", true},   {"_probe_twice@4", true}, {"_probe_twice@12", true},
        {"_probe_twice", false}, {"probe_twice@4", false}, {"_probe_twice@", false},
        {"_probe_twice@4x", false}, {"?probe_twice@@YAHH@Z", false}, {"", false},
    };
    for (const Case& c : cases) {
        FARPROC proc = GetProcAddress(module, c.name);
        EXPECT_EQ(proc != nullptr, c.found) << c.name;
        if (proc) {
            EXPECT_EQ(as<IntIntFn>(proc)(21), 42) << c.name;
        }
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, FindsOnlyWhatTheModuleItselfDefines)
{
    HMODULE module = LoadLibraryA("probe.dll");
    ASSERT_NE(module, nullptr);
    // The C library is a dependency of every module; its names are not the
    // module's exports.
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "printf"), nullptr);
    EXPECT_NE(GetProcAddress(module, "probe_value"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, OrdinalsCountExportsInNameOrderFromOne)
{
    HMODULE module = LoadLibraryA("ordinals.dll");
    ASSERT_NE(module, nullptr);
    for (uintptr_t i = 1; i <= 4; ++i) {
        FARPROC proc = GetProcAddress(module, ordinal(i));
        ASSERT_NE(proc, nullptr) << i;
        // Each function in ordinals.dll returns its own place in name order, so the result proves
        // which export was picked.
        EXPECT_EQ(as<IntFn>(proc)(), static_cast<int>(i));
    }
    // The module has four exports, so 0 and 5 are the nearest ordinals outside the range.
    EXPECT_EQ(GetProcAddress(module, ordinal(0)), nullptr);
    EXPECT_EQ(GetProcAddress(module, ordinal(5)), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

// The executable's own path names the folder LoadLibraryA looks in first,
// whatever the current directory.
TEST_F(ModulesTest, TheExecutablesPathNamesTheFolderLookedInFirst)
{
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    // The returned length leaves out the terminating null.
    ASSERT_EQ(length, std::strlen(path));
    const std::filesystem::path program(path);
    EXPECT_TRUE(program.is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::exists(program.parent_path() / "probe.dll")) << path;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / program.filename())) << path;
}

TEST_F(ModulesTest, AnExecutablePathThatDoesNotFitIsCutToTheBuffer)
{
    char whole[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, whole, sizeof whole);
    ASSERT_GT(length, 4u);
    // The size includes the terminating null: size 4 keeps three characters, size 1 gives an empty
    // string, and a size equal to the length loses just the last character.
    for (const DWORD size : {DWORD(1), DWORD(4), length}) {
        SCOPED_TRACE(size);
        std::string cut(size + 1, '#');
        // A cut path is reported by returning the full buffer size; a path that fits returns less
        // than that.
        EXPECT_EQ(GetModuleFileNameA(nullptr, cut.data(), size), size);
        EXPECT_EQ(std::string(cut.c_str()), std::string(whole, size - 1));
        EXPECT_EQ(cut[size], '#') << "nothing written past the buffer";
    }
    char untouched[2] = {'#', '#'};
    // With no room at all, not even the terminating null may be written.
    EXPECT_EQ(GetModuleFileNameA(nullptr, untouched, 0), 0u);
    EXPECT_EQ(untouched[0], '#');
}

TEST_F(ModulesTest, NullArgumentsFail)
{
    EXPECT_EQ(GetProcAddress(nullptr, "probe_value"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    HMODULE module = LoadLibraryA("probe.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
