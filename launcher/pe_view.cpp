/*
 * Checks the headers of a PE image once and afterwards answers lookups by address within it. parse
 * must succeed before the other methods are used, since it sets the pointers they follow. Lookups
 * come in two strengths: in_view tests a range against the size of the data, while at also wants
 * its first byte in a section, and string_at builds on at. The view owns nothing, so the data has
 * to outlive it. Addresses are added directly to the data pointer, which makes address lookups
 * meaningful for a laid-out block and not for a raw file.
 */
#include "launcher/pe_view.h"

#include <cstddef>
#include <cstring>

const IMAGE_SECTION_HEADER* find_section_in(const IMAGE_SECTION_HEADER* pSections, WORD uCount, uint64_t rva)
{
    for (WORD i = 0; i < uCount; ++i) {
        const IMAGE_SECTION_HEADER& section = pSections[i];
        const uint64_t extent = section.VirtualSize ? section.VirtualSize : section.SizeOfRawData;
        // The end is exclusive: a section at 0x1000 with size 0x200 holds 0x11FF but not 0x1200.
        // Where sections overlap, the first in the table wins.
        if (rva >= section.VirtualAddress && rva < uint64_t(section.VirtualAddress) + extent) {
            return &section;
        }
    }
    return nullptr;
}

bool PeViewC::parse(const BYTE* pData, size_t uSize)
{
    *this = PeViewC();
    if (!pData || uSize < sizeof(IMAGE_DOS_HEADER)) {
        return false;
    }
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pData);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0) {
        return false;
    }
    const uint64_t nt = uint64_t(dos->e_lfanew);
    const uint64_t file_header_end = nt + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    // Leaves room for the two bytes of the optional header's Magic, which is read before the size
    // of that header is known. The sums are 64-bit, so a large e_lfanew cannot wrap.
    if (file_header_end + sizeof(WORD) > uSize) {
        return false;
    }
    DWORD signature = 0;
    std::memcpy(&signature, pData + nt, sizeof signature);
    if (signature != IMAGE_NT_SIGNATURE) {
        return false;
    }
    const auto* file_header = reinterpret_cast<const IMAGE_FILE_HEADER*>(pData + nt + sizeof(DWORD));
    const BYTE* optional = pData + file_header_end;
    WORD magic = 0;
    std::memcpy(&magic, optional, sizeof magic);

    size_t fixed_part = 0;
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        fixed_part = offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
    } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        fixed_part = offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
    } else {
        return false;
    }
    const size_t optional_size = file_header->SizeOfOptionalHeader;
    const uint64_t sections = nt + image_section_table_offset(*file_header);
    const uint64_t sections_end = sections + uint64_t(file_header->NumberOfSections) * sizeof(IMAGE_SECTION_HEADER);
    // The optional header must at least reach its directories, because the fields before them are
    // read below without another check.
    if (optional_size < fixed_part || sections_end > uSize) {
        return false;
    }

    DWORD directory_count = 0;
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        const auto* header = reinterpret_cast<const IMAGE_OPTIONAL_HEADER32*>(optional);
        m_uImageBase = header->ImageBase;
        m_uEntryPoint = header->AddressOfEntryPoint;
        m_uSizeOfHeaders = header->SizeOfHeaders;
        directory_count = header->NumberOfRvaAndSizes;
        m_pDirectories = header->DataDirectory;
    } else {
        const auto* header = reinterpret_cast<const IMAGE_OPTIONAL_HEADER64*>(optional);
        m_uImageBase = header->ImageBase;
        m_uEntryPoint = header->AddressOfEntryPoint;
        m_uSizeOfHeaders = header->SizeOfHeaders;
        directory_count = header->NumberOfRvaAndSizes;
        m_pDirectories = header->DataDirectory;
    }
    // Only directories that lie inside the optional header count.
    const DWORD room = DWORD((optional_size - fixed_part) / sizeof(IMAGE_DATA_DIRECTORY));
    if (directory_count > room) {
        directory_count = room;
    }
    if (directory_count > IMAGE_NUMBEROF_DIRECTORY_ENTRIES) {
        directory_count = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    }
    // The section table has to lie within SizeOfHeaders because the mapper copies that many bytes
    // and then reads the table from the copy.
    if (sections_end > m_uSizeOfHeaders || m_uSizeOfHeaders > uSize) {
        return false;
    }

    // The data and header pointers are stored after the last check. When parse fails they stay
    // null, so machine, section_count and the section lookups must not be called then.
    m_pData = pData;
    m_uSize = uSize;
    m_b64 = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    m_pNtHeaders = pData + nt;
    m_pFileHeader = file_header;
    m_uDirectoryCount = directory_count;
    m_pSections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(pData + sections);
    return true;
}

IMAGE_DATA_DIRECTORY PeViewC::directory(int index) const
{
    if (index < 0 || DWORD(index) >= m_uDirectoryCount) {
        return IMAGE_DATA_DIRECTORY{0, 0};
    }
    return m_pDirectories[index];
}

const IMAGE_SECTION_HEADER* PeViewC::find_section(uint64_t rva) const
{
    return find_section_in(m_pSections, section_count(), rva);
}

const BYTE* PeViewC::at(uint64_t rva, uint64_t length) const
{
    // Just the first byte is tied to a section; the rest of the range may run past the section's
    // end as long as it stays in the view.
    return find_section(rva) ? in_view(rva, length) : nullptr;
}

BYTE* PeViewC::in_view(uint64_t rva, uint64_t length) const
{
    // Comparing with the remaining size avoids computing rva + length, which could wrap for a huge
    // length.
    if (rva > m_uSize || length > m_uSize - rva) {
        return nullptr;
    }
    // Drops const so that relocations can be patched; writing through the result requires a view
    // over writable memory.
    return const_cast<BYTE*>(m_pData) + rva;
}

const char* PeViewC::string_at(uint64_t rva) const
{
    const BYTE* start = at(rva, 1);
    if (!start) {
        return nullptr;
    }
    // The lookup above has shown that rva is below m_uSize, so the remaining length is at least 1.
    if (!std::memchr(start, 0, m_uSize - rva)) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(start);
}
