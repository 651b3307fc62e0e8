/*
 * Loads an ELF shared object from a byte buffer with the module loader, then looks up and calls
 * its functions by name and by index. Each test reads the object from disk into memory first, so
 * the loader sees only bytes. The last test turns to a PE image built in memory whose imports
 * point at the same object as a file. No resolver is installed here, so those imports take the
 * loader's default route.
 */
#include "launcher/module_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/virtual_memory.h"
#include "pe_test_image.h"

namespace {

std::vector<BYTE> read_file(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Kept in sorted order, because an index lookup counts in name order: index 2 is
// get_classdesc_count, which returns 202.
const char* const kNames[4] = {"get_api_version", "get_classdesc", "get_classdesc_count", "get_dll_name"};

TEST(ModuleLoaderElfTest, SharedObjectLoadsFromMemoryAndExportsByNameAndIndex)
{
    std::vector<BYTE> image = read_file(DUSK_ELF_TEST_MODULE);
    ASSERT_GT(image.size(), 64u);
    HMODULE module = load_module_memory(image.data(), image.size(), 0);
    ASSERT_NE(module, nullptr);
    // The copy in memory is all the loader needs.
    image.assign(image.size(), 0);

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kNames[i]);
        FARPROC by_name = get_module_proc(module, kNames[i]);
        ASSERT_NE(by_name, nullptr);
        EXPECT_EQ(int(by_name()), 200 + i);
        EXPECT_EQ(get_module_proc(module, reinterpret_cast<LPCSTR>(uintptr_t(i))), by_name);
    }
    EXPECT_EQ(get_module_proc(module, "get_classdesc_"), nullptr);
    // Four exports have indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(get_module_proc(module, reinterpret_cast<LPCSTR>(uintptr_t(4))), nullptr);
    EXPECT_TRUE(free_module_memory(module));
    EXPECT_EQ(get_module_proc(module, "get_classdesc"), nullptr);
}

TEST(ModuleLoaderElfTest, TwoCopiesAreTwoModules)
{
    const std::vector<BYTE> image = read_file(DUSK_ELF_TEST_MODULE);
    HMODULE first = load_module_memory(image.data(), image.size(), 0);
    HMODULE second = load_module_memory(image.data(), image.size(), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(free_module_memory(first));
    EXPECT_TRUE(free_module_memory(second));
}

TEST(ModuleLoaderElfTest, TruncatedSharedObjectFails)
{
    const std::vector<BYTE> image = read_file(DUSK_ELF_TEST_MODULE);
    ASSERT_GT(image.size(), 256u);
    // 256 bytes still hold the whole 64-byte ELF header, while 4 bytes hold just the magic number.
    EXPECT_EQ(load_module_memory(image.data(), 256, 0), nullptr);
    EXPECT_EQ(load_module_memory(image.data(), 4, 0), nullptr);
}

TEST(ModuleLoaderElfTest, PeImportsGoThroughTheSystemLoader)
{
    using namespace test_image;
    // Imports from the test module as a file beside this test: by name, by
    // ordinal (3 is get_classdesc_count in name order) and one it lacks.
    Options options;
    TestPeImage image = make(options);
    image.put_string(0x2380, "elf_test_module.dll");
    // Offset 12 of an import descriptor is the address of the library's name.
    image.put32(kImports + 12, 0x2380);
    // An import by name points at a two-byte hint, here at 0x2300, and the text starts right after
    // it.
    image.put_string(0x2302, "get_classdesc");
    image.put64(kTestlibLookup + 8, IMAGE_ORDINAL_FLAG64 | 3);
    const std::vector<BYTE> file = image.file();
    HMODULE module = load_module_memory(file.data(), file.size(), 0);
    ASSERT_NE(module, nullptr);
    auto slot = [&](DWORD rva) {
        uint64_t value = 0;
        std::memcpy(&value, reinterpret_cast<const BYTE*>(module) + rva, sizeof value);
        return value;
    };
    auto called = [&](DWORD rva) { return int(reinterpret_cast<FARPROC>(slot(rva))()); };
    EXPECT_EQ(called(kTestlibSlots), 201);
    // Ordinals in this object start at 1, so ordinal 3 is the function at index 2 and returns 202.
    EXPECT_EQ(called(kTestlibSlots + 8), 202);
    EXPECT_EQ(slot(kTestlibSlots + 16), uint64_t(UNRESOLVED_IMPORT));
    EXPECT_EQ(slot(kAbsentSlots), uint64_t(UNRESOLVED_IMPORT));
    EXPECT_TRUE(free_module_memory(module));
}

} // namespace
