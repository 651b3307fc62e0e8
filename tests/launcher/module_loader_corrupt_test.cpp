/*
 * Feeds damaged 64-bit PE images to the in-memory module loader and checks that it refuses them
 * or, where only the exports are broken, loads them and finds nothing wrong to hand out. Each test
 * builds an intact image, changes a few fields in its content or in the finished file, and loads
 * it through load_exact. The fixture keeps the image's preferred base occupied, so that
 * relocations have to be applied, and installs a resolver that offers no library. An intact image
 * is loaded as well, so that a refusal can be put down to the damage.
 */
#include "launcher/module_loader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/virtual_memory.h"
#include "pe_test_image.h"

namespace {

using namespace test_image;

HMODULE no_library(LPCSTR)
{
    return nullptr;
}

FARPROC no_proc(HMODULE, LPCSTR)
{
    return nullptr;
}

BOOL no_free(HMODULE)
{
    return TRUE;
}

// The intact image loads even with this resolver, so a library that cannot be found is not in
// itself a reason for the loader to refuse an image.
const ModuleResolver kNoLibraries = {no_library, no_proc, no_free};

// The optional header follows the 4-byte signature and the 20-byte file header, so it starts 24
// bytes after kNtOffset.
constexpr size_t kOptional = TestPeImage::kNtOffset + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
constexpr size_t kSizeOfOptionalHeader = TestPeImage::kNtOffset + sizeof(DWORD) + offsetof(IMAGE_FILE_HEADER, SizeOfOptionalHeader);
constexpr size_t kNumberOfSections = TestPeImage::kNtOffset + sizeof(DWORD) + offsetof(IMAGE_FILE_HEADER, NumberOfSections);
constexpr size_t kSizeOfHeaders = kOptional + offsetof(IMAGE_OPTIONAL_HEADER64, SizeOfHeaders);

// at() throws for an offset past the file, so a mistaken offset ends the test there. memcpy is
// used because a field need not be aligned within the vector.
void set16(std::vector<BYTE>& file, size_t at, WORD value)
{
    std::memcpy(&file.at(at), &value, sizeof value);
}

void set32(std::vector<BYTE>& file, size_t at, DWORD value)
{
    std::memcpy(&file.at(at), &value, sizeof value);
}

// Gives the file offset of a field in a section's header. Sections count from 0 and a header has
// 40 bytes, so section 3 starts 120 bytes into the table.
size_t section_field(const TestPeImage& image, int section, size_t field)
{
    return image.section_table_offset() + section * sizeof(IMAGE_SECTION_HEADER) + field;
}

// Maps images whose preferred base is taken, so that relocations are walked.
class CorruptImageTest : public ::testing::Test {
protected:
    // The system picks a free address, which then becomes the image's preferred base. The
    // reservation stays until TearDown, so no load in between can get that address.
    void SetUp() override
    {
        set_module_resolver(&kNoLibraries);
        m_pHeld = VirtualAlloc(nullptr, 0x10000, MEM_RESERVE, PAGE_NOACCESS);
        ASSERT_NE(m_pHeld, nullptr);
        m_options.uBase = uint64_t(reinterpret_cast<uintptr_t>(m_pHeld));
    }
    void TearDown() override
    {
        // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
        VirtualFree(m_pHeld, 0, MEM_RELEASE);
        set_module_resolver(nullptr);
    }

    // Loads from a heap block of exactly the file's size, so a read past it
    // is caught by the address sanitizer.
    HMODULE load_exact(const std::vector<BYTE>& file)
    {
        // The block is freed on return while the module is still in use, so the module must not
        // refer back to the bytes it was loaded from.
        std::unique_ptr<BYTE[]> copy(new BYTE[file.size()]);
        std::memcpy(copy.get(), file.data(), file.size());
        return load_module_memory(copy.get(), file.size(), 0);
    }

    void* m_pHeld = nullptr;
    Options m_options;
};

TEST_F(CorruptImageTest, TheIntactImageLoads)
{
    HMODULE module = load_exact(make(m_options).file());
    ASSERT_NE(module, nullptr);
    // Proves that the image was moved, without which the relocation cases would test nothing.
    EXPECT_NE(reinterpret_cast<void*>(module), m_pHeld);
    EXPECT_TRUE(free_module_memory(module));
}

TEST_F(CorruptImageTest, DamagedImagesAreRejected)
{
    // fContent changes the image by its addresses before the file is written. fFile then changes
    // the finished bytes, which is how headers are damaged and files cut short. Null means no
    // change of that kind.
    struct Case {
        const char* sName;
        std::function<void(TestPeImage&)> fContent;
        std::function<void(const TestPeImage&, std::vector<BYTE>&)> fFile;
    };
    const Case cases[] = {
        {"shorter than the DOS header", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { f.resize(0x30); }},
        {"cut inside the NT headers", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { f.resize(0x90); }},
        {"cut inside the section table", nullptr,
            [](const TestPeImage& i, std::vector<BYTE>& f) { f.resize(i.section_table_offset() + 20); }},
        {"cut inside the last section", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { f.resize(f.size() - 0x10); }},
        {"header offset past the end", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { set32(f, 0x3C, 0x7FFFFFF0); }},
        {"negative header offset", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { set32(f, 0x3C, 0x80000000); }},
        {"no MZ", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { f[0] = 'X'; }},
        {"no PE signature", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { f[TestPeImage::kNtOffset] = 'X'; }},
        {"unknown optional header", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { set16(f, kOptional, 0x999); }},
        {"optional header too short", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { set16(f, kSizeOfOptionalHeader, 0x10); }},
        {"section table past the headers", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { set16(f, kNumberOfSections, 0xFFFF); }},
        {"headers larger than the image", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { set32(f, kSizeOfHeaders, 0x7FFFFFFF); }},
        {"headers smaller than the section table", nullptr, [](const TestPeImage&, std::vector<BYTE>& f) { set32(f, kSizeOfHeaders, 0x100); }},
        {"raw data offset past the end", nullptr,
            [](const TestPeImage& i, std::vector<BYTE>& f) {
                // Chosen to overflow: added in 32 bits to a raw size of 0x200, this offset wraps
                // round to 0x100 and would seem to lie within the file.
                set32(f, section_field(i, 0, offsetof(IMAGE_SECTION_HEADER, PointerToRawData)), 0xFFFFFF00);
            }},
        {"raw data size past the end", nullptr,
            [](const TestPeImage& i, std::vector<BYTE>& f) {
                set32(f, section_field(i, 0, offsetof(IMAGE_SECTION_HEADER, SizeOfRawData)), 0x10000000);
            }},
        {"sections declaring more than 256 MB", nullptr,
            [](const TestPeImage& i, std::vector<BYTE>& f) {
                // 0x10000000 is 256 MB for this section alone, so the other sections take the
                // total over the limit.
                set32(f, section_field(i, 3, offsetof(IMAGE_SECTION_HEADER, VirtualSize)), 0x10000000);
            }},
        {"section over the headers", nullptr,
            [](const TestPeImage& i, std::vector<BYTE>& f) {
                set32(f, section_field(i, 1, offsetof(IMAGE_SECTION_HEADER, VirtualAddress)), 0x200);
            }},
        {"relocation block of size 0", [](TestPeImage& i) { i.put32(kRelocs + 4, 0); }, nullptr},
        {"relocation block smaller than its header", [](TestPeImage& i) { i.put32(kRelocs + 4, 4); }, nullptr},
        {"relocation block past its directory", [](TestPeImage& i) { i.put32(kRelocs + 12 + 4, 0x100); }, nullptr},
        {"relocation directory in no section", [](TestPeImage& i) { i.set_directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, 0x8000, 0x20); },
            nullptr},
        {"relocation target past the image",
            [](TestPeImage& i) {
                // An entry holds its type in the top 4 bits and the offset in the low 12. A DIR64
                // fix-up changes 8 bytes, so one at kRelocs + 0xFFC ends at kRelocs + 0x1004. Its
                // start alone would not give it away: the end has to be checked too.
                i.put32(kRelocs + 28, kRelocs);
                i.put16(kRelocs + 28 + 8, WORD((IMAGE_REL_BASED_DIR64 << 12) | 0xFFC));
            },
            nullptr},
        {"import library name outside the image", [](TestPeImage& i) { i.put32(kImports + 12, 0x7FFFFFF0); }, nullptr},
        {"import lookup table outside the image", [](TestPeImage& i) { i.put32(kImports, 0x7FFFFFF0); }, nullptr},
        {"import address table outside the image", [](TestPeImage& i) { i.put32(kImports + 16, 0x7FFFFF00); }, nullptr},
        {"import directory in no section", [](TestPeImage& i) { i.set_directory(IMAGE_DIRECTORY_ENTRY_IMPORT, 0x8000, 0x40); },
            nullptr},
        {"import name RVA beyond 32 bits", [](TestPeImage& i) { i.put64(kTestlibLookup, 0x100002300ull); }, nullptr},
        {"import name running off the image",
            [](TestPeImage& i) { i.put64(kTestlibLookup, 0x41EE); },
            [](const TestPeImage& i, std::vector<BYTE>& f) {
                // The last section reaches the image's end, and its last bytes are no string's end.
                set32(f, section_field(i, 3, offsetof(IMAGE_SECTION_HEADER, VirtualSize)), 0);
                // The lookup entry points at 0x41EE. A 2-byte hint comes first there, so the name
                // starts at 0x41F0 and meets nothing but these sixteen letters, with no zero to
                // end it.
                std::memset(&f[f.size() - 0x10], 'A', 0x10);
            }},
        {"entry point in no section", [](TestPeImage& i) { i.set_entry_point(0x1300); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        // Built anew for each case, so that damage does not add up.
        TestPeImage image = make(m_options);
        if (c.fContent) {
            c.fContent(image);
        }
        std::vector<BYTE> file = image.file();
        if (c.fFile) {
            c.fFile(image, file);
        }
        HMODULE module = load_exact(file);
        EXPECT_EQ(module, nullptr);
        // Reached only after a failed check; releasing the module lets the remaining cases run.
        if (module) {
            free_module_memory(module);
        }
    }
}

// Damage to the export tables does not stop an image from loading; it shows only when something is
// looked up. A lookup must then return null, unless the entry asked for is itself intact, as in
// the last case.
TEST_F(CorruptImageTest, DamagedExportTablesFindNothing)
{
    struct Case {
        const char* sName;
        std::function<void(TestPeImage&)> fContent;
        const char* sLookup;  // null: index 1
        bool bFound;
    };
    const Case cases[] = {
        {"address table outside the image", [](TestPeImage& i) { i.put32(kExports + 28, 0x7FFFFFF0); }, nullptr, false},
        {"exported RVA in no section", [](TestPeImage& i) { i.put32(kExportTable + 4, 0x1300); }, nullptr, false},
        {"name table outside the image", [](TestPeImage& i) { i.put32(kExports + 32, 0x7FFFFFF0); }, "get_classdesc", false},
        {"name count past the image", [](TestPeImage& i) { i.put32(kExports + 24, 0x40000000); }, "get_classdesc", false},
        {"ordinal past the address table", [](TestPeImage& i) { i.put16(kOrdinalTable + 2, 9); }, "get_classdesc", false},
        {"export directory in no section", [](TestPeImage& i) { i.set_directory(IMAGE_DIRECTORY_ENTRY_EXPORT, 0x8000, 40); },
            "get_classdesc", false},
        // A broken name does not hide the names after it.
        {"a name outside the image", [](TestPeImage& i) { i.put32(kNameTable, 0x7FFFFFF0); }, "get_classdesc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        TestPeImage image = make(m_options);
        c.fContent(image);
        HMODULE module = load_exact(image.file());
        ASSERT_NE(module, nullptr);
        // A small number in place of a name asks by index. Index 1 is the second 4-byte slot of
        // the address table, the one that the kExportTable + 4 case damages.
        LPCSTR lookup = c.sLookup ? c.sLookup : reinterpret_cast<LPCSTR>(uintptr_t(1));
        FARPROC proc = get_module_proc(module, lookup);
        EXPECT_EQ(proc != nullptr, c.bFound);
        if (proc) {
            EXPECT_EQ(proc(), 101);
        }
        EXPECT_TRUE(free_module_memory(module));
    }
}

// The mapped block is protected as the sections ask: an export table in a
// section that may not be read is never read (it would fault), so nothing is
// found there; by name or by index.
TEST_F(CorruptImageTest, ExportsInAnUnreadableSectionFindNothing)
{
    TestPeImage image = make(m_options);
    std::vector<BYTE> file = image.file();
    // Section 1 is .rdata, which holds the export directory and its tables.
    set32(file, section_field(image, 1, offsetof(IMAGE_SECTION_HEADER, Characteristics)), 0x00000040);
    HMODULE module = load_exact(file);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(get_module_proc(module, "get_classdesc"), nullptr);
    EXPECT_EQ(get_module_proc(module, reinterpret_cast<LPCSTR>(uintptr_t(1))), nullptr);
    EXPECT_TRUE(free_module_memory(module));

    // Readable again: the same image finds its exports.
    set32(file, section_field(image, 1, offsetof(IMAGE_SECTION_HEADER, Characteristics)), 0x40000040);
    // The change was made to the file's bytes only, so it takes a new load to see it. The flag
    // added is 0x40000000, the right to read; 0x40 merely marks initialized data.
    module = load_exact(file);
    ASSERT_NE(module, nullptr);
    FARPROC proc = get_module_proc(module, "get_classdesc");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(), 101);
    EXPECT_TRUE(free_module_memory(module));
}

} // namespace

namespace {

// A count of names only a huge virtual size holds: the entries past the
// file's bytes are zeros, so the lookup reads no further than the file and
// still finds the names stored there.
TEST_F(CorruptImageTest, NameCountBeyondTheStoredTableReadsOnlyTheFile)
{
    TestPeImage image = make(m_options);
    std::vector<BYTE> file = image.file();
    DWORD raw = 0;
    std::memcpy(&raw, &file.at(section_field(image, 1, offsetof(IMAGE_SECTION_HEADER, PointerToRawData))), sizeof raw);
    // kExports is an address in the loaded image and section 1 starts at 0x2000 there. The
    // difference is the offset within the section, which raw turns into an offset in the file.
    const size_t directory = raw + (kExports - 0x2000);
    // 240 MB, which keeps the section below the 256 MB limit that another case runs into. The
    // image size set next is 0x2000 + 0x0F000000, so that it covers the enlarged section.
    set32(file, section_field(image, 1, offsetof(IMAGE_SECTION_HEADER, VirtualSize)), 0x0F000000);
    set32(file, kOptional + offsetof(IMAGE_OPTIONAL_HEADER64, SizeOfImage), 0x0F002000);
    // At 4 bytes a name this count needs 0x0C000000 bytes, or 192 MB. That fits the section's
    // declared size, so the table cannot be turned down as lying outside the image.
    set32(file, directory + offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfNames), 0x03000000);
    HMODULE module = load_exact(file);
    ASSERT_NE(module, nullptr);
    FARPROC proc = get_module_proc(module, "get_classdesc");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(), 101);
    // No entry matches, so the search cannot stop at an early hit and has to end at its own bound.
    EXPECT_EQ(get_module_proc(module, "absent"), nullptr);
    EXPECT_TRUE(free_module_memory(module));
}

} // namespace
