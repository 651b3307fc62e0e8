#include <cstring>

#include "launcher/pe_mapper.h"
#include "launcher/pe_view.h"

namespace {

// The export address table's entry index as an address in the block; null
// beyond the table or when its RVA lies in no section.
FARPROC export_at(const PeViewC& view, const BYTE* pBlock, const IMAGE_EXPORT_DIRECTORY& exports, uint64_t index)
{
    if (index >= exports.NumberOfFunctions) {
        return nullptr;
    }
    const BYTE* entry = view.at(uint64_t(exports.AddressOfFunctions) + index * sizeof(DWORD), sizeof(DWORD));
    if (!entry) {
        return nullptr;
    }
    DWORD rva = 0;
    std::memcpy(&rva, entry, sizeof rva);
    if (!view.find_section(rva)) {
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(pBlock + rva);
}

} // namespace

FARPROC find_pe_export(const BYTE* pBlock, size_t uBlockSize, LPCSTR name_or_index)
{
    PeViewC view;
    if (!view.parse(pBlock, uBlockSize)) {
        return nullptr;
    }
    const IMAGE_DATA_DIRECTORY directory = view.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    const BYTE* header = directory.VirtualAddress ? view.at(directory.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY)) : nullptr;
    if (!header) {
        return nullptr;
    }
    IMAGE_EXPORT_DIRECTORY exports;
    std::memcpy(&exports, header, sizeof exports);

    const uintptr_t index = reinterpret_cast<uintptr_t>(name_or_index);
    if (index < 0x400) {
        return export_at(view, pBlock, exports, index);
    }
    const BYTE* names = view.at(exports.AddressOfNames, uint64_t(exports.NumberOfNames) * sizeof(DWORD));
    const BYTE* ordinals = view.at(exports.AddressOfNameOrdinals, uint64_t(exports.NumberOfNames) * sizeof(WORD));
    if (!names || !ordinals) {
        return nullptr;
    }
    for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
        DWORD name_rva = 0;
        std::memcpy(&name_rva, names + uint64_t(i) * sizeof(DWORD), sizeof name_rva);
        const char* name = view.string_at(name_rva);
        if (name && std::strcmp(name, name_or_index) == 0) {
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
