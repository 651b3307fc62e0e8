/*
 * Builds small PE images in memory, loads them with the module loader and checks the mapped
 * result: relocated values, import slots, page protection, exports, the entry point call and
 * release. The fixture swaps the system loader for three fake functions, so which libraries and
 * functions exist is fixed by the test. Images loaded through the fixture are recorded and freed
 * in its teardown, which also gives up held address ranges and removes the fakes. Tests choose a
 * preferred base that is free, and hold it when they want the loader to go elsewhere.
 */
#include "launcher/module_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/virtual_memory.h"
#include "pe_test_image.h"

namespace {

using namespace test_image;

// Just a value to compare against: the fakes never read memory through it.
const HMODULE kTestlib = reinterpret_cast<HMODULE>(uintptr_t(0x7e570000));
// Names asked of the fake loader, in call order and including those that failed.
std::vector<std::string> g_aLoaded;

intptr_t present_function()
{
    return 1;
}

intptr_t ordinal_function()
{
    return 2;
}

HMODULE fake_load_library(LPCSTR name)
{
    g_aLoaded.push_back(name);
    return std::strcmp(name, "testlib.dll") == 0 ? kTestlib : nullptr;
}

FARPROC fake_get_proc_address(HMODULE module, LPCSTR name)
{
    if (module != kTestlib) {
        return nullptr;
    }
    // An import by ordinal arrives as a small number in the pointer itself, so it must be told
    // apart before strcmp would read it as an address. Ordinal 7 is the one that exists.
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
        return reinterpret_cast<uintptr_t>(name) == 7 ? &ordinal_function : nullptr;
    }
    return std::strcmp(name, "present_function") == 0 ? &present_function : nullptr;
}

BOOL fake_free_library(HMODULE)
{
    return TRUE;
}

const ModuleResolver kFakeResolver = {fake_load_library, fake_get_proc_address, fake_free_library};

// A 64 KiB aligned address with room for an image that nothing holds.
uint64_t free_base()
{
    // Reserving lets the system pick a range of 1 MiB, far more than the images need, so rounding
    // up to the next 64 KiB boundary still leaves room. A probe at 0x7f0000012000 gives
    // 0x7f0000020000, and an aligned one is returned unchanged. The range is released before the
    // return, so the address is free but not kept for the caller.
    void* probe = VirtualAlloc(nullptr, 0x100000, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_NE(probe, nullptr);
    VirtualFree(probe, 0, MEM_RELEASE);
    return (uint64_t(reinterpret_cast<uintptr_t>(probe)) + 0xFFFF) & ~uint64_t(0xFFFF);
}

template <typename T>
T read_at(HMODULE module, DWORD rva)
{
    T value;
    // Copied byte by byte, since an RVA in the image need not be aligned for T.
    std::memcpy(&value, reinterpret_cast<const BYTE*>(module) + rva, sizeof value);
    return value;
}

class ModuleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_aLoaded.clear();
        set_module_resolver(&kFakeResolver);
    }
    void TearDown() override
    {
        // Modules go first, while the fake resolver that supplied their imports is still
        // installed. Each must still be loaded, because freeing one a second time returns FALSE
        // and fails the expectation. A test that frees a module itself therefore must not leave it
        // in this list.
        for (HMODULE module : m_aModules) {
            EXPECT_TRUE(free_module_memory(module));
        }
        for (void* block : m_aHeld) {
            VirtualFree(block, 0, MEM_RELEASE);
        }
        set_module_resolver(nullptr);
    }

    HMODULE load(const TestPeImage& image, DWORD flags = 0)
    {
        const std::vector<BYTE> file = image.file();
        HMODULE module = load_module_memory(file.data(), file.size(), flags);
        // A failed load is not recorded, as teardown expects every entry to be freed successfully.
        // The file bytes are local to this call, so the module has to live on without them.
        if (module) {
            m_aModules.push_back(module);
        }
        return module;
    }

    // Keeps the address range of a preferred base taken.
    void hold(uint64_t base)
    {
        // A reservation without access is enough to make the loader's own request for this address
        // fail. Null means something else already has the range, which serves the test just as
        // well, so it is not an error.
        void* block = VirtualAlloc(reinterpret_cast<LPVOID>(uintptr_t(base)), 0x10000, MEM_RESERVE, PAGE_NOACCESS);
        if (block) {
            m_aHeld.push_back(block);
        }
    }

    std::vector<HMODULE> m_aModules;
    std::vector<void*> m_aHeld;
};

TEST_F(ModuleLoaderTest, NullImageGivesNull)
{
    EXPECT_EQ(load_module_memory(nullptr, 100, 0), nullptr);
}

TEST_F(ModuleLoaderTest, FreePreferredBaseIsUsedWithoutRelocation)
{
    Options options;
    options.uBase = free_base();
    HMODULE module = load(make(options));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(uint64_t(reinterpret_cast<uintptr_t>(module)), options.uBase);
    // The stored pointer keeps the value the image was built with, since the module sits exactly
    // where that value assumes.
    EXPECT_EQ(read_at<uint64_t>(module, kRelocatedText), options.uBase + kText);
    EXPECT_EQ(read_at<uint64_t>(module, kOtherType), 0x1122334455667788ull);
    // Headers and section contents are where the image says.
    EXPECT_EQ(read_at<WORD>(module, 0), IMAGE_DOS_SIGNATURE);
    EXPECT_STREQ(reinterpret_cast<const char*>(module) + 0x2040, "plugin.dll");
}

TEST_F(ModuleLoaderTest, TakenPreferredBaseMovesEveryDir64RelocationByOneDelta)
{
    Options options;
    options.uBase = free_base();
    hold(options.uBase);
    HMODULE module = load(make(options));
    ASSERT_NE(module, nullptr);
    const uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(module));
    ASSERT_NE(at, options.uBase);
    // Unsigned arithmetic wraps, so this also works when the module lands below its preferred
    // base: adding the delta to base plus kText gives the new address plus kText either way.
    const uint64_t delta = at - options.uBase;
    EXPECT_EQ(read_at<uint64_t>(module, kRelocatedText), options.uBase + kText + delta);
    EXPECT_EQ(read_at<uint64_t>(module, kRelocatedExports), options.uBase + 0x2000 + delta);
    // No entry, or one of a type that is skipped: untouched.
    EXPECT_EQ(read_at<uint64_t>(module, kPlainValue), options.uBase + kData);
    EXPECT_EQ(read_at<uint64_t>(module, kOtherType), 0x1122334455667788ull);
    // The entry point's code was relocated too: it wrote its record into the
    // module, with the Windows x64 arguments.
    const auto record = read_at<EntryRecord>(module, kData);
    EXPECT_EQ(record.uModule, at);
    // Compared as 32 bits, because the x64 calling convention leaves the upper half of the
    // register undefined for a DWORD argument.
    EXPECT_EQ(DWORD(record.uReason), DWORD(DLL_PROCESS_ATTACH));
    EXPECT_EQ(record.uReserved, 0u);
}

TEST_F(ModuleLoaderTest, Pe32HighlowRelocationsAndFourByteThunks)
{
    Options options;
    options.b64 = false;
    options.uMachine = IMAGE_FILE_MACHINE_I386;
    options.uBase = 0x10000000;
    options.bTrapEntry = true;  // an i386 entry point is never called here
    hold(options.uBase);
    HMODULE module = load(make(options));
    ASSERT_NE(module, nullptr);
    const uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(module));
    ASSERT_NE(at, options.uBase);
    // Only the low 32 bits of the move fit a PE32 value. With the module at 0x7f0000030000 the
    // delta is 0xF0030000, and adding it to 0x10000000 wraps to 0x00030000, the low half of the
    // new address. Function addresses in the slots below are cut to 32 bits in the same way.
    const DWORD delta = DWORD(at - options.uBase);
    EXPECT_EQ(read_at<DWORD>(module, kRelocatedText), DWORD(options.uBase + kText) + delta);
    EXPECT_EQ(read_at<DWORD>(module, kRelocatedExports), DWORD(options.uBase + 0x2000) + delta);
    EXPECT_EQ(read_at<DWORD>(module, kPlainValue), DWORD(options.uBase + kData));
    // Four-byte slots: the neighbours of each slot are not overwritten.
    EXPECT_EQ(read_at<DWORD>(module, kTestlibSlots), DWORD(reinterpret_cast<uintptr_t>(&present_function)));
    EXPECT_EQ(read_at<DWORD>(module, kTestlibSlots + 4), DWORD(reinterpret_cast<uintptr_t>(&ordinal_function)));
    EXPECT_EQ(read_at<DWORD>(module, kTestlibSlots + 8), UNRESOLVED_IMPORT);
    // The zero that ends the slot list. A loader writing eight bytes for the marker at offset 8
    // would have to touch this one, and eight-byte writes to the earlier slots would spill into
    // their neighbours.
    EXPECT_EQ(read_at<DWORD>(module, kTestlibSlots + 12), 0u);
    EXPECT_EQ(read_at<DWORD>(module, kAbsentSlots), UNRESOLVED_IMPORT);
    EXPECT_EQ(read_at<DWORD>(module, kAbsentSlots + 4), 0u);
}

TEST_F(ModuleLoaderTest, ImportsResolveThroughTheSystemLoaderAndMissingOnesGetTheMarker)
{
    Options options;
    options.uBase = free_base();
    HMODULE module = load(make(options));
    ASSERT_NE(module, nullptr);
    // One request for each library, in the order of the import descriptors. The failure of the
    // second does not make the load fail.
    EXPECT_EQ(g_aLoaded, (std::vector<std::string>{"testlib.dll", "absent.dll"}));
    EXPECT_EQ(read_at<uint64_t>(module, kTestlibSlots), uint64_t(reinterpret_cast<uintptr_t>(&present_function)));
    EXPECT_EQ(read_at<uint64_t>(module, kTestlibSlots + 8), uint64_t(reinterpret_cast<uintptr_t>(&ordinal_function)));
    // The third import is neither present_function nor ordinal 7, so the fake returns null for it.
    EXPECT_EQ(read_at<uint64_t>(module, kTestlibSlots + 16), uint64_t(UNRESOLVED_IMPORT));
    // A library that does not load: its slots get the marker as well.
    EXPECT_EQ(read_at<uint64_t>(module, kAbsentSlots), uint64_t(UNRESOLVED_IMPORT));
    // The lookup table is left as it was.
    EXPECT_EQ(read_at<uint64_t>(module, kTestlibLookup), 0x2300u);
    auto imported = reinterpret_cast<FARPROC>(read_at<uint64_t>(module, kTestlibSlots));
    EXPECT_EQ(imported(), 1);
}

TEST_F(ModuleLoaderTest, EntryPointRunsAndItsResultDecides)
{
    for (DWORD result : {DWORD(TRUE), DWORD(FALSE)}) {
        SCOPED_TRACE(result);
        EntryRecord record{};
        Options options;
        options.uBase = free_base();
        // The record lives in the test rather than in the image, because a load that fails leaves
        // no module to read it from. For the FALSE case it is the proof that the entry point ran
        // before the load was given up.
        options.pRecord = &record;
        options.uEntryResult = result;
        HMODULE module = load(make(options));
        EXPECT_EQ(module != nullptr, result == TRUE);
        EXPECT_NE(record.uModule, 0u);
        if (module) {
            EXPECT_EQ(record.uModule, uint64_t(reinterpret_cast<uintptr_t>(module)));
        }
        EXPECT_EQ(DWORD(record.uReason), DWORD(DLL_PROCESS_ATTACH));
        EXPECT_EQ(record.uReserved, 0u);
    }
}

TEST_F(ModuleLoaderTest, EntryPointOfAnotherMachineOrMapOnlyIsNotCalled)
{
    struct Case {
        const char* sName;
        WORD uMachine;
        DWORD uFlags;
    };
    const Case cases[] = {
        {"another machine", 0xAA64, 0},
        {"map only", IMAGE_FILE_MACHINE_AMD64, LOAD_MODULE_MAP_ONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        Options options;
        options.uMachine = c.uMachine;
        options.uBase = free_base();
        options.bTrapEntry = true;
        // With the preferred base taken, the module has to land elsewhere, so a stored pointer
        // that still has its old value means relocation was skipped and not that it was
        // unnecessary.
        hold(options.uBase);
        HMODULE module = load(make(options), c.uFlags);
        ASSERT_NE(module, nullptr);
        // Imports are resolved either way.
        EXPECT_EQ(read_at<uint64_t>(module, kAbsentSlots), uint64_t(UNRESOLVED_IMPORT));
        const bool relocated = read_at<uint64_t>(module, kRelocatedText) != options.uBase + kText;
        // The flags alone decide this: a foreign machine type still gets its relocations and loses
        // just the entry point call, while map only leaves the pointers as they were in the image.
        EXPECT_EQ(relocated, c.uFlags == 0);
    }
}

TEST_F(ModuleLoaderTest, SectionsGetTheProtectionTheyAskFor)
{
    Options options;
    options.uBase = free_base();
    HMODULE module = load(make(options));
    ASSERT_NE(module, nullptr);
    struct Case {
        DWORD uRva;
        DWORD uProtect;
    };
    const Case cases[] = {
        {0, PAGE_READONLY},
        {kText, PAGE_EXECUTE_READ},
        {0x2000, PAGE_READONLY},
        {kData, PAGE_READWRITE},
        {kRelocs, PAGE_READONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uRva);
        BYTE* page = reinterpret_cast<BYTE*>(module) + c.uRva;
        DWORD old = 0;
        // VirtualProtect reports the previous protection, so asking for the expected one reads the
        // current state. When the expectation holds, the page is left as it was.
        ASSERT_TRUE(VirtualProtect(page, 1, c.uProtect, &old));
        EXPECT_EQ(old, c.uProtect);
    }
}

TEST_F(ModuleLoaderTest, ExportsByIndexAndByName)
{
    Options options;
    options.uBase = free_base();
    HMODULE module = load(make(options));
    ASSERT_NE(module, nullptr);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kExportNames[i]);
        // An index counts from 0 and travels as a small number in the name pointer, the same way
        // an ordinal does.
        FARPROC by_index = get_module_proc(module, reinterpret_cast<LPCSTR>(uintptr_t(i)));
        ASSERT_NE(by_index, nullptr);
        EXPECT_EQ(by_index(), 100 + i);
        EXPECT_EQ(get_module_proc(module, kExportNames[i]), by_index);
    }
    FARPROC second = get_module_proc(module, reinterpret_cast<LPCSTR>(uintptr_t(1)));
    EXPECT_EQ(second, get_module_proc(module, "get_classdesc"));
    // Names must match exactly: neither another case nor a mere prefix finds the function.
    EXPECT_EQ(get_module_proc(module, "GET_CLASSDESC"), nullptr);
    EXPECT_EQ(get_module_proc(module, "get_classdes"), nullptr);
    EXPECT_EQ(get_module_proc(module, reinterpret_cast<LPCSTR>(uintptr_t(4))), nullptr);
    // The address of a plain local variable, which no load returned: the lookup has to answer null
    // for it.
    int not_a_module = 0;
    EXPECT_EQ(get_module_proc(reinterpret_cast<HMODULE>(&not_a_module), "get_classdesc"), nullptr);
}

TEST_F(ModuleLoaderTest, NameLookupGoesThroughTheOrdinalTable)
{
    Options options;
    options.uBase = free_base();
    TestPeImage image = make(options);
    // Names stay sorted, their functions are listed in reverse.
    for (int i = 0; i < 4; ++i) {
        // Both tables are reversed, so they cancel out for names. Name 0 has ordinal 3, function
        // entry 3 points at code 0, and that returns 100. Index 0 skips the ordinal table and
        // reaches code 3, which returns 103. A lookup that used the name's position as the
        // function index would fail here.
        image.put32(kExportTable + 4 * i, kExportCode + 0x10 * (3 - i));
        image.put16(kOrdinalTable + 2 * i, WORD(3 - i));
    }
    HMODULE module = load(image);
    ASSERT_NE(module, nullptr);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kExportNames[i]);
        FARPROC proc = get_module_proc(module, kExportNames[i]);
        ASSERT_NE(proc, nullptr);
        EXPECT_EQ(proc(), 100 + i);
    }
    EXPECT_EQ(get_module_proc(module, reinterpret_cast<LPCSTR>(uintptr_t(0)))(), 103);
}

TEST_F(ModuleLoaderTest, FindSectionForRvaUsesVirtualSizeOrRawSize)
{
    Options options;
    options.uBase = free_base();
    TestPeImage image = make(options);
    image.add_section({".extra", 0x4800, 0x200, 0xC0000040});
    std::vector<BYTE> file = image.file();
    // The last section: no virtual size, 0x200 bytes of raw data.
    const size_t last = image.section_table_offset() + 4 * sizeof(IMAGE_SECTION_HEADER);
    // Offset 8 in a section header is the virtual size, and offset 16, checked below, is the raw
    // data size. With the first at zero, the section's extent has to come from the second.
    std::memset(&file[last + 8], 0, sizeof(DWORD));
    HMODULE module = load_module_memory(file.data(), file.size(), LOAD_MODULE_MAP_ONLY);
    ASSERT_NE(module, nullptr);
    m_aModules.push_back(module);
    ASSERT_EQ(read_at<DWORD>(module, DWORD(last) + 16), 0x200u);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS64*>(reinterpret_cast<const BYTE*>(module) + TestPeImage::kNtOffset);
    struct Case {
        DWORD uRva;
        int iSection;
    };
    // Each pair probes the last address inside a section and the first one after it. The added
    // section starts at 0x4800 and has 0x200 raw bytes, so 0x49FF belongs to it and 0x4A00 does
    // not. Addresses in the headers or in gaps between sections belong to none, written as -1.
    const Case cases[] = {
        {0x0, -1}, {0xFFF, -1}, {0x1000, 0}, {0x11FF, 0}, {0x1200, -1}, {0x3000, 2}, {0x30FF, 2},
        {0x3100, -1}, {0x4800, 4}, {0x49FF, 4}, {0x4A00, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uRva);
        const IMAGE_SECTION_HEADER* section = find_section_for_rva(headers, c.uRva);
        if (c.iSection < 0) {
            EXPECT_EQ(section, nullptr);
        } else {
            ASSERT_NE(section, nullptr);
            const auto* first = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
                reinterpret_cast<const BYTE*>(headers) + image_section_table_offset(headers->FileHeader));
            // The result points into the mapped section table itself, so subtracting the table's
            // start gives the index.
            EXPECT_EQ(section - first, c.iSection);
        }
    }
}

TEST_F(ModuleLoaderTest, ReleaseFreesTheBlock)
{
    Options options;
    options.uBase = free_base();
    const std::vector<BYTE> file = make(options).file();
    // Loaded directly and not through the fixture, because the test frees the module itself and
    // teardown would try again.
    HMODULE module = load_module_memory(file.data(), file.size(), 0);
    ASSERT_EQ(uint64_t(reinterpret_cast<uintptr_t>(module)), options.uBase);
    EXPECT_TRUE(free_module_memory(module));
    EXPECT_FALSE(free_module_memory(module));
    EXPECT_EQ(get_module_proc(module, "get_classdesc"), nullptr);
    // The address is free again: the same image maps there once more.
    module = load_module_memory(file.data(), file.size(), 0);
    // A block that was still reserved would push this second load to another address, and the
    // comparison would fail.
    EXPECT_EQ(uint64_t(reinterpret_cast<uintptr_t>(module)), options.uBase);
    EXPECT_TRUE(free_module_memory(module));
}

} // namespace
