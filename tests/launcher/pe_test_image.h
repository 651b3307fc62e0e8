#pragma once
// Builds small PE images in memory: the content is written at RVAs into a
// picture of the mapped image, and file() lays it out as a file with its
// headers, section table and raw data.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/pe_image.h"

struct TestSection {
    const char* sName;
    DWORD uRva;
    DWORD uSize;
    DWORD uCharacteristics;
};

class TestPeImage {
public:
    static constexpr DWORD kHeaderSize = 0x400;
    static constexpr DWORD kFileAlignment = 0x200;

    TestPeImage(bool b64, WORD machine, uint64_t image_base, DWORD memory_size)
        : m_b64(b64), m_uMachine(machine), m_uImageBase(image_base), m_aMemory(memory_size, 0)
    {
    }

    void add_section(const TestSection& section) { m_aSections.push_back(section); }
    void set_directory(int index, DWORD rva, DWORD size) { m_aDirectories[index] = {rva, size}; }
    void set_entry_point(DWORD rva) { m_uEntryPoint = rva; }
    uint64_t image_base() const { return m_uImageBase; }

    void put(DWORD rva, const void* data, size_t size) { std::memcpy(&m_aMemory.at(rva), data, size); }
    void put16(DWORD rva, WORD value) { put(rva, &value, sizeof value); }
    void put32(DWORD rva, DWORD value) { put(rva, &value, sizeof value); }
    void put64(DWORD rva, uint64_t value) { put(rva, &value, sizeof value); }
    void put_string(DWORD rva, const std::string& text) { put(rva, text.c_str(), text.size() + 1); }
    uint64_t get64(DWORD rva) const
    {
        uint64_t value = 0;
        std::memcpy(&value, &m_aMemory.at(rva), sizeof value);
        return value;
    }

    // The section table's offset in file(), for tests that damage it.
    static constexpr size_t kNtOffset = 0x80;
    size_t section_table_offset() const
    {
        return kNtOffset + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) +
            (m_b64 ? sizeof(IMAGE_OPTIONAL_HEADER64) : sizeof(IMAGE_OPTIONAL_HEADER32));
    }

    std::vector<BYTE> file() const
    {
        std::vector<BYTE> out(kHeaderSize, 0);
        IMAGE_DOS_HEADER dos{};
        dos.e_magic = IMAGE_DOS_SIGNATURE;
        dos.e_lfanew = LONG(kNtOffset);
        std::memcpy(out.data(), &dos, sizeof dos);

        IMAGE_FILE_HEADER file_header{};
        file_header.Machine = m_uMachine;
        file_header.NumberOfSections = WORD(m_aSections.size());
        file_header.SizeOfOptionalHeader = WORD(m_b64 ? sizeof(IMAGE_OPTIONAL_HEADER64) : sizeof(IMAGE_OPTIONAL_HEADER32));
        file_header.Characteristics = 0x2000;  // a DLL
        const DWORD signature = IMAGE_NT_SIGNATURE;
        std::memcpy(&out[kNtOffset], &signature, sizeof signature);
        std::memcpy(&out[kNtOffset + 4], &file_header, sizeof file_header);
        const size_t optional = kNtOffset + 4 + sizeof file_header;
        if (m_b64) {
            IMAGE_OPTIONAL_HEADER64 header{};
            header.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
            header.AddressOfEntryPoint = m_uEntryPoint;
            header.ImageBase = m_uImageBase;
            header.SectionAlignment = 0x1000;
            header.FileAlignment = kFileAlignment;
            header.SizeOfImage = DWORD(m_aMemory.size());
            header.SizeOfHeaders = kHeaderSize;
            header.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
            std::memcpy(header.DataDirectory, m_aDirectories, sizeof m_aDirectories);
            std::memcpy(&out[optional], &header, sizeof header);
        } else {
            IMAGE_OPTIONAL_HEADER32 header{};
            header.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
            header.AddressOfEntryPoint = m_uEntryPoint;
            header.ImageBase = DWORD(m_uImageBase);
            header.SectionAlignment = 0x1000;
            header.FileAlignment = kFileAlignment;
            header.SizeOfImage = DWORD(m_aMemory.size());
            header.SizeOfHeaders = kHeaderSize;
            header.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
            std::memcpy(header.DataDirectory, m_aDirectories, sizeof m_aDirectories);
            std::memcpy(&out[optional], &header, sizeof header);
        }

        size_t table = section_table_offset();
        for (const TestSection& section : m_aSections) {
            IMAGE_SECTION_HEADER header{};
            std::memcpy(header.Name, section.sName, std::min<size_t>(std::strlen(section.sName), IMAGE_SIZEOF_SHORT_NAME));
            header.VirtualSize = section.uSize;
            header.VirtualAddress = section.uRva;
            header.SizeOfRawData = (section.uSize + kFileAlignment - 1) / kFileAlignment * kFileAlignment;
            header.PointerToRawData = DWORD(out.size());
            header.Characteristics = section.uCharacteristics;
            std::memcpy(&out[table], &header, sizeof header);
            table += sizeof header;
            const size_t start = out.size();
            out.resize(start + header.SizeOfRawData, 0);
            std::memcpy(&out[start], &m_aMemory.at(section.uRva), section.uSize);
        }
        return out;
    }

private:
    bool m_b64;
    WORD m_uMachine;
    uint64_t m_uImageBase;
    DWORD m_uEntryPoint = 0;
    std::vector<BYTE> m_aMemory;
    std::vector<TestSection> m_aSections;
    IMAGE_DATA_DIRECTORY m_aDirectories[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {};
};

// A module shaped like a plugin: four exports in name order, imports from a
// library that exists ("testlib.dll": by name, by ordinal 7, and a missing
// name) and one that does not ("absent.dll"), pointers with base relocations,
// and an entry point that records its arguments and returns a stored value.
namespace test_image {

constexpr DWORD kMemorySize = 0x5000;
constexpr DWORD kText = 0x1000;
constexpr DWORD kExportCode = 0x1100;       // export i at kExportCode + 0x10 * i returns 100 + i
constexpr DWORD kExports = 0x2000;
constexpr DWORD kExportTable = 0x2060;
constexpr DWORD kNameTable = 0x2080;
constexpr DWORD kOrdinalTable = 0x20A0;
constexpr DWORD kImports = 0x2200;
constexpr DWORD kTestlibLookup = 0x2280;
constexpr DWORD kData = 0x3000;             // the entry's record
constexpr DWORD kRelocatedText = 0x3020;    // base + kText
constexpr DWORD kRelocatedExports = 0x3028; // base + kExports
constexpr DWORD kPlainValue = 0x3030;       // base + kData, no relocation
constexpr DWORD kOtherType = 0x3038;        // a relocation of a type that is skipped
constexpr DWORD kTestlibSlots = 0x3040;
constexpr DWORD kAbsentSlots = 0x3080;
constexpr DWORD kRelocs = 0x4000;

const char* const kExportNames[4] = {"get_api_version", "get_classdesc", "get_classdesc_count", "get_dll_name"};

// What the entry point writes: its three arguments, then it returns result.
struct EntryRecord {
    uint64_t uModule;
    uint64_t uReason;
    uint64_t uReserved;
    DWORD uResult;
};

struct Options {
    bool b64 = true;
    WORD uMachine = IMAGE_FILE_MACHINE_AMD64;
    uint64_t uBase = 0;
    // The entry point traps (ud2) when called.
    bool bTrapEntry = false;
    // Where the entry point writes its record: outside the image (not
    // relocated), or when null the image's own kData (relocated).
    EntryRecord* pRecord = nullptr;
    DWORD uEntryResult = TRUE;
};

inline TestPeImage make(const Options& options)
{
    const bool b64 = options.b64;
    const uint64_t base = options.uBase;
    const DWORD width = b64 ? 8 : 4;
    TestPeImage image(b64, options.uMachine, base, kMemorySize);
    image.add_section({".text", kText, 0x200, 0x60000020});
    image.add_section({".rdata", 0x2000, 0x400, 0x40000040});
    image.add_section({".data", kData, 0x100, 0xC0000040});
    image.add_section({".reloc", kRelocs, 0x100, 0x42000040});
    image.set_entry_point(kText);

    const bool record_inside = options.pRecord == nullptr;
    if (options.bTrapEntry) {
        const BYTE trap[] = {0x0F, 0x0B};
        image.put(kText, trap, sizeof trap);
    } else {
        // mov rax, record; mov [rax], rcx; mov [rax+8], rdx; mov [rax+16], r8;
        // mov eax, [rax+24]; ret
        const BYTE code[] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0x48, 0x89, 0x08, 0x48, 0x89, 0x50, 0x08,
            0x4C, 0x89, 0x40, 0x10, 0x8B, 0x40, 0x18, 0xC3};
        image.put(kText, code, sizeof code);
        image.put64(kText + 2, record_inside ? base + kData : uint64_t(reinterpret_cast<uintptr_t>(options.pRecord)));
        if (record_inside) {
            image.put32(kData + 24, options.uEntryResult);
        } else {
            options.pRecord->uResult = options.uEntryResult;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const BYTE code[] = {0xB8, BYTE(100 + i), 0, 0, 0, 0xC3};
        image.put(kExportCode + 0x10 * i, code, sizeof code);
    }

    // Exports.
    image.set_directory(IMAGE_DIRECTORY_ENTRY_EXPORT, kExports, 0x140);
    IMAGE_EXPORT_DIRECTORY exports{};
    exports.Name = 0x2040;
    exports.Base = 1;
    exports.NumberOfFunctions = 4;
    exports.NumberOfNames = 4;
    exports.AddressOfFunctions = kExportTable;
    exports.AddressOfNames = kNameTable;
    exports.AddressOfNameOrdinals = kOrdinalTable;
    image.put(kExports, &exports, sizeof exports);
    image.put_string(0x2040, "plugin.dll");
    for (int i = 0; i < 4; ++i) {
        image.put32(kExportTable + 4 * i, kExportCode + 0x10 * i);
        image.put32(kNameTable + 4 * i, 0x20C0 + 0x20 * i);
        image.put_string(0x20C0 + 0x20 * i, kExportNames[i]);
        image.put16(kOrdinalTable + 2 * i, WORD(i));
    }

    // Imports: testlib.dll through a lookup table, absent.dll through its
    // address table alone.
    image.set_directory(IMAGE_DIRECTORY_ENTRY_IMPORT, kImports, 3 * sizeof(IMAGE_IMPORT_DESCRIPTOR));
    IMAGE_IMPORT_DESCRIPTOR testlib{0, 0, 0, 0x2260, kTestlibSlots};
    testlib.OriginalFirstThunk = kTestlibLookup;
    IMAGE_IMPORT_DESCRIPTOR absent{0, 0, 0, 0x2270, kAbsentSlots};
    image.put(kImports, &testlib, sizeof testlib);
    image.put(kImports + sizeof testlib, &absent, sizeof absent);
    image.put_string(0x2260, "testlib.dll");
    image.put_string(0x2270, "absent.dll");
    image.put_string(0x2302, "present_function");
    image.put_string(0x2322, "missing_function");
    image.put_string(0x2342, "anything");
    const uint64_t ordinal_flag = b64 ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32;
    const uint64_t thunks[3] = {0x2300, ordinal_flag | 7, 0x2320};
    for (int i = 0; i < 3; ++i) {
        image.put(kTestlibLookup + width * i, &thunks[i], width);
        image.put(kTestlibSlots + width * i, &thunks[i], width);
    }
    const uint64_t absent_thunk = 0x2340;
    image.put(kAbsentSlots, &absent_thunk, width);

    // Pointers and their relocations.
    const uint64_t pointers[3] = {base + kText, base + 0x2000, base + kData};
    const DWORD at[3] = {kRelocatedText, kRelocatedExports, kPlainValue};
    for (int i = 0; i < 3; ++i) {
        image.put(at[i], &pointers[i], width);
    }
    image.put64(kOtherType, 0x1122334455667788ull);
    const WORD type = b64 ? IMAGE_REL_BASED_DIR64 : IMAGE_REL_BASED_HIGHLOW;
    auto entry = [](WORD kind, DWORD offset) { return WORD((kind << 12) | (offset & 0xFFF)); };
    DWORD r = kRelocs;
    // Page of the code: the record address in the entry point.
    image.put32(r, kText);
    image.put32(r + 4, 12);
    image.put16(r + 8, record_inside && !options.bTrapEntry ? entry(type, 2) : 0);
    image.put16(r + 10, 0);
    r += 12;
    // Page of the data.
    image.put32(r, kData);
    image.put32(r + 4, 16);
    image.put16(r + 8, entry(type, kRelocatedText));
    image.put16(r + 10, entry(type, kRelocatedExports));
    image.put16(r + 12, entry(1, kOtherType));
    image.put16(r + 14, entry(IMAGE_REL_BASED_ABSOLUTE, 0));
    r += 16;
    // A page in no section: skipped whole.
    image.put32(r, 0x9000);
    image.put32(r + 4, 12);
    image.put16(r + 8, entry(type, 0));
    image.put16(r + 10, entry(type, 8));
    r += 12;
    // The zero block that ends the walk (not counted in the directory).
    image.set_directory(IMAGE_DIRECTORY_ENTRY_BASERELOC, kRelocs, r - kRelocs);
    return image;
}

} // namespace test_image
