#pragma once
// Bounded access to a PE image, either as it lies in memory (the resource) or
// laid out in its mapped block: every header, table and string is checked
// against the size before it is read.
#include <cstddef>

#include "launcher/pe_image.h"

class PeViewC {
public:
    // False when the headers do not fit or are not those of a PE32 or PE32+
    // image: signatures, optional header, section table within SizeOfHeaders,
    // SizeOfHeaders within size.
    bool parse(const BYTE* pData, size_t uSize);

    bool is_64() const { return m_b64; }
    WORD machine() const { return m_pFileHeader->Machine; }
    uint64_t image_base() const { return m_uImageBase; }
    DWORD entry_point() const { return m_uEntryPoint; }
    DWORD size_of_headers() const { return m_uSizeOfHeaders; }
    WORD section_count() const { return m_pFileHeader->NumberOfSections; }
    const IMAGE_SECTION_HEADER& section(WORD index) const { return m_pSections[index]; }
    const void* nt_headers() const { return m_pNtHeaders; }
    const IMAGE_SECTION_HEADER* find_section(uint64_t rva) const;
    // An absent entry reads as zeros.
    IMAGE_DATA_DIRECTORY directory(int index) const;

    // The length bytes at rva, or null unless rva lies in a section and all
    // of them lie within the view.
    const BYTE* at(uint64_t rva, uint64_t length) const;
    BYTE* at_mutable(uint64_t rva, uint64_t length) const { return const_cast<BYTE*>(at(rva, length)); }
    // The length bytes at rva when they lie within the view, in a section or not.
    BYTE* in_view(uint64_t rva, uint64_t length) const;
    // The zero-terminated string at rva, or null when it lies in no section
    // or runs past the view.
    const char* string_at(uint64_t rva) const;

private:
    const BYTE* m_pData = nullptr;
    size_t m_uSize = 0;
    bool m_b64 = false;
    const void* m_pNtHeaders = nullptr;
    const IMAGE_FILE_HEADER* m_pFileHeader = nullptr;
    const IMAGE_DATA_DIRECTORY* m_pDirectories = nullptr;
    DWORD m_uDirectoryCount = 0;
    const IMAGE_SECTION_HEADER* m_pSections = nullptr;
    uint64_t m_uImageBase = 0;
    DWORD m_uEntryPoint = 0;
    DWORD m_uSizeOfHeaders = 0;
};

// The section of a list that holds rva: VirtualAddress up to VirtualAddress +
// VirtualSize, or + SizeOfRawData when VirtualSize is 0.
const IMAGE_SECTION_HEADER* find_section_in(const IMAGE_SECTION_HEADER* pSections, WORD uCount, uint64_t rva);
