/*
 * Checks wildcard matching, path translation and the Win32-style find and current-directory calls.
 * The first two tests run tables of strings through plain functions and touch no disk. The fixture
 * tests build a small tree in a temporary folder, make it the process's current directory and then
 * use relative Win32 paths, so the change of directory has to come before the calls under test.
 * The current directory is state of the whole process, which is why it is guarded in the fixture.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(Wildcard, MatchesLikeFindFirstFile)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The star may match nothing (".dll") while the question mark takes exactly one character, so
    // "a?c" refuses "ac". "*.*" also accepts a name without a dot, as Win32 does.
    const Case cases[] = {
        {"*.dll", "a.dll", true},      {"*.dll", "A.DLL", true},     {"*.dll", ".dll", true},
        {"*.dll", "a.dllx", false},    {"*.dll", "adll", false},     {"*.dll", "a.dll.txt", false},
        {"*.dll", "x.y.dll", true},    {"a?c", "abc", true},         {"a?c", "ac", false},
        {"a?c", "abcd", false},        {"*", "anything", true},      {"*.*", "noext", true},
        {"*a*b", "xxaxxb", true},      {"*a*b", "xxaxxbc", false},   {"**b", "b", true},
        {"plain.dll", "PLAIN.dll", true}, {"plain.dll", "plain.dl", false}, {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dusk_match_wildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(NativePath, MapsDriveAndBackslashes)
{
    // Drive C stands for the current directory, so "C:" becomes "." and "C:\" becomes "./".
    // Another drive letter is kept and just its backslashes are turned.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\stubs.txt", "./stubs.txt"}, {"c:/stubs.txt", "./stubs.txt"},
        {"C:\\", "./"},                   {"C:", "."},
        {"plugins\\a.dll", "plugins/a.dll"}, {"/abs/x", "/abs/x"},
        {"D:\\x", "D:/x"},                {"", ""},
    };
    for (const auto& [win, native] : cases)
        EXPECT_EQ(dusk_native_path(win), native) << win;
}

class FilesTest : public testing::Test {
protected:
    CurrentDirectoryGuard m_guard;
    TempFolder m_folder;
};

TEST_F(FilesTest, FindListsExactlyTheMatchingEntries)
{
    fs::create_directory(m_folder.path() / "list");
    std::ofstream(m_folder.path() / "list" / "a.dll") << "12345";
    std::ofstream(m_folder.path() / "list" / "B.DLL") << "";
    std::ofstream(m_folder.path() / "list" / "c.txt") << "x";
    std::ofstream(m_folder.path() / "list" / "d.dll.bak") << "x";
    fs::create_directory(m_folder.path() / "list" / "folder.dll");
    // The search pattern below is relative, so it resolves against this directory.
    fs::current_path(m_folder.path());

    std::map<std::string, WIN32_FIND_DATAA> found;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("list\\*.dll", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        // A name reported twice makes emplace return false, so duplicates fail here instead of
        // vanishing in the map.
        EXPECT_TRUE(found.emplace(data.cFileName, data).second) << data.cFileName;
    } while (FindNextFileA(find, &data));
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_TRUE(FindClose(find));

    ASSERT_EQ(found.size(), 3u);
    ASSERT_TRUE(found.count("a.dll"));
    ASSERT_TRUE(found.count("B.DLL"));
    ASSERT_TRUE(found.count("folder.dll"));
    EXPECT_EQ(found["a.dll"].nFileSizeLow, 5u);
    EXPECT_EQ(found["a.dll"].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(found["folder.dll"].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // FILETIME counts 100 ns ticks from 1601, so a present-day time fills the high half; a bare
    // count of Unix seconds would leave it zero.
    EXPECT_NE(found["a.dll"].ftLastWriteTime.dwHighDateTime, 0u);
}

TEST_F(FilesTest, FindWithoutAMatchFails)
{
    std::ofstream(m_folder.path() / "c.txt") << "x";
    fs::current_path(m_folder.path());
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA("*.dll", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("missing\\*.dll", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("", &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST_F(FilesTest, CurrentDirectoryFollowsWin32Sizes)
{
    fs::current_path(m_folder.path());
    std::string expected = fs::current_path().string();
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    EXPECT_EQ(needed, expected.size() + 1);

    // The filler shows whether a terminator was written: without one, an extra 'x' would follow
    // the path in the comparison below.
    std::string buffer(needed, 'x');
    // One byte short: the size needed comes back, nothing is claimed written.
    EXPECT_EQ(GetCurrentDirectoryA(needed - 1, buffer.data()), needed);
    // Success returns the length without the terminator, failure the size with it. For "/tmp/a"
    // the size needed is 7 and a successful call answers 6.
    EXPECT_EQ(GetCurrentDirectoryA(needed, buffer.data()), needed - 1);
    EXPECT_EQ(std::string(buffer.c_str()), expected);
}

TEST_F(FilesTest, CurrentDirectoryLongerThanMaxPathIsReadWhole)
{
    fs::path deep = m_folder.path();
    // A pass adds 41 characters, separator included, until the path exceeds 520; one component of
    // 40 stays within file name limits.
    while (deep.string().size() <= 2 * MAX_PATH)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    fs::current_path(deep);
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    ASSERT_GT(needed, static_cast<DWORD>(MAX_PATH));
    std::string buffer(needed, '\0');
    ASSERT_EQ(GetCurrentDirectoryA(needed, buffer.data()), needed - 1);
    EXPECT_EQ(fs::path(buffer.c_str()), fs::current_path());
}

TEST_F(FilesTest, SetCurrentDirectoryTakesWin32Paths)
{
    fs::create_directories(m_folder.path() / "sub" / "inner");
    fs::current_path(m_folder.path());
    // Read back rather than taken from m_folder, because the system may spell the same folder
    // differently, for instance with symbolic links resolved.
    fs::path root = fs::current_path();

    // This works because the current directory is root at this moment: "C:\sub\inner" is resolved
    // as "./sub/inner".
    EXPECT_TRUE(SetCurrentDirectoryA("C:\\sub\\inner"));
    EXPECT_EQ(fs::current_path(), root / "sub" / "inner");
    EXPECT_TRUE(SetCurrentDirectoryA("..\\.."));
    EXPECT_EQ(fs::current_path(), root);

    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
    EXPECT_FALSE(SetCurrentDirectoryA(""));
    EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
    EXPECT_EQ(fs::current_path(), root);
}

}  // namespace
