#include <cstdint>
#include <cstring>

#include "launcher/pe_mapper.h"
#include "launcher/pe_view.h"

namespace {

// The mapped block is protected as its sections ask, so a read there must
// stay in the headers or inside one readable section, or it may fault: the
// end of the readable run that holds rva, or 0 when rva is in none.
uint64_t readable_end(const PeViewC& view, uint64_t rva)
{
    if (rva < view.size_of_headers()) {
        return view.size_of_headers();
    }
    const IMAGE_SECTION_HEADER* section = view.find_section(rva);
    if (!section || !(section->Characteristics & IMAGE_SCN_MEM_READ)) {
        return 0;
    }
    // The extent the mapper protects.
    const uint64_t extent =
        section->VirtualSize > section->SizeOfRawData ? section->VirtualSize : section->SizeOfRawData;
    return uint64_t(section->VirtualAddress) + extent;
}

const BYTE* readable_at(const PeViewC& view, uint64_t rva, uint64_t length)
{
    const uint64_t end = readable_end(view, rva);
    if (end <= rva || length > end - rva) {
        return nullptr;
    }
    return view.in_view(rva, length);
}

// The end of the bytes the file filled in the headers or the readable
// section holding rva (the rest of a section is zeros), or 0.
uint64_t stored_end(const PeViewC& view, uint64_t rva)
{
    if (rva < view.size_of_headers()) {
        return view.size_of_headers();
    }
    const IMAGE_SECTION_HEADER* section = view.find_section(rva);
    if (!section || !(section->Characteristics & IMAGE_SCN_MEM_READ) || !section->PointerToRawData) {
        return 0;
    }
    return uint64_t(section->VirtualAddress) + section->SizeOfRawData;
}

// The export address table's entry index as an address in the block; null
// beyond the table or when its RVA lies in no section.
FARPROC export_at(const PeViewC& view, const BYTE* pBlock, const IMAGE_EXPORT_DIRECTORY& exports, uint64_t index)
{
    if (index >= exports.NumberOfFunctions) {
        return nullptr;
    }
    const BYTE* entry = readable_at(view, uint64_t(exports.AddressOfFunctions) + index * sizeof(DWORD), sizeof(DWORD));
    if (!entry) {
        return nullptr;
    }
    DWORD rva = 0;
    std::memcpy(&rva, entry, sizeof rva);
    if (!view.find_section(rva)) {
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(reinterpret_cast<uintptr_t>(pBlock + rva));
}

} // namespace

FARPROC find_pe_export(const BYTE* pBlock, size_t uBlockSize, LPCSTR name_or_index)
{
    PeViewC view;
    if (!view.parse(pBlock, uBlockSize)) {
        return nullptr;
    }
    const IMAGE_DATA_DIRECTORY directory = view.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    const BYTE* header =
        directory.VirtualAddress ? readable_at(view, directory.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY)) : nullptr;
    if (!header) {
        return nullptr;
    }
    IMAGE_EXPORT_DIRECTORY exports;
    std::memcpy(&exports, header, sizeof exports);

    const uintptr_t index = reinterpret_cast<uintptr_t>(name_or_index);
    if (index < 0x400) {
        return export_at(view, pBlock, exports, index);
    }
    const BYTE* names = readable_at(view, exports.AddressOfNames, uint64_t(exports.NumberOfNames) * sizeof(DWORD));
    const BYTE* ordinals =
        readable_at(view, exports.AddressOfNameOrdinals, uint64_t(exports.NumberOfNames) * sizeof(WORD));
    if (!names || !ordinals) {
        return nullptr;
    }
    // Entries past the file's bytes are zero, which names nothing, so a count
    // that only a section's virtual size holds reads no further than the file.
    const uint64_t names_end = stored_end(view, exports.AddressOfNames);
    const uint64_t stored_names =
        names_end > exports.AddressOfNames ? (names_end - exports.AddressOfNames) / sizeof(DWORD) : 0;
    const uint64_t name_count = stored_names < exports.NumberOfNames ? stored_names : exports.NumberOfNames;
    // Only the wanted name and its end are compared, so a table of long or
    // unterminated names costs what the wanted name's length does per entry.
    const size_t wanted = std::strlen(name_or_index) + 1;
    for (uint64_t i = 0; i < name_count; ++i) {
        DWORD name_rva = 0;
        std::memcpy(&name_rva, names + uint64_t(i) * sizeof(DWORD), sizeof name_rva);
        const BYTE* name = readable_at(view, name_rva, wanted);
        if (name && std::memcmp(name, name_or_index, wanted) == 0) {
            WORD ordinal = 0;
            std::memcpy(&ordinal, ordinals + uint64_t(i) * sizeof(WORD), sizeof ordinal);
            return export_at(view, pBlock, exports, ordinal);
        }
    }
    return nullptr;
}

const IMAGE_SECTION_HEADER* find_section_for_rva(const IMAGE_NT_HEADERS32* headers, DWORD rva)
{
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const BYTE*>(headers) + image_section_table_offset(headers->FileHeader));
    return find_section_in(sections, headers->FileHeader.NumberOfSections, rva);
}

const IMAGE_SECTION_HEADER* find_section_for_rva(const IMAGE_NT_HEADERS64* headers, DWORD rva)
{
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const BYTE*>(headers) + image_section_table_offset(headers->FileHeader));
    return find_section_in(sections, headers->FileHeader.NumberOfSections, rva);
}
