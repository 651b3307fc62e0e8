/*
 * Turns the raw bytes of a PE image into a laid-out block whose code can run. One view over the
 * file validates it and sizes the block; headers and sections are copied, and a second view over
 * the block drives everything after that. Relocation and import binding write into the block, so
 * they come before the page protections are applied, and the entry point is called last, when the
 * module is complete. A failure before the entry call releases the block and yields null.
 */
#include "launcher/pe_mapper.h"

#include <cstring>
#include <vector>

#include "launcher/pe_view.h"
#include "platform/virtual_memory.h"

namespace {

// Protections are merged per page of this size; sections of an image for
// this process start on such pages anyway.
constexpr uint64_t kPageSize = 4096;

#if defined(__x86_64__)
constexpr WORD kHostMachine = IMAGE_FILE_MACHINE_AMD64;
// The entry point follows the Windows x64 calling convention, so the attribute is needed wherever
// the compiler's default convention is another one. On other hosts the type does not exist and the
// call is compiled out.
typedef BOOL(__attribute__((ms_abi)) * DllEntryProc)(HINSTANCE, DWORD, LPVOID);
#else
constexpr WORD kHostMachine = 0;
#endif

// No module of this system needs more; a larger declared size only makes
// the loader commit and protect memory the file never fills.
constexpr uint64_t kMaxImageExtent = 256ull << 20;

uint64_t section_extent(const IMAGE_SECTION_HEADER& section)
{
    // The larger of both sizes, since either can exceed the other. With VirtualSize 0x1200 and
    // SizeOfRawData 0x1400 the extent is 0x1400, so copying the whole raw data stays inside the
    // block.
    return section.VirtualSize > section.SizeOfRawData ? section.VirtualSize : section.SizeOfRawData;
}

// The block size: the headers and the end of the furthest section.
uint64_t image_extent(const PeViewC& image)
{
    uint64_t size = image.size_of_headers();
    for (WORD i = 0; i < image.section_count(); ++i) {
        const IMAGE_SECTION_HEADER& section = image.section(i);
        // The extent is 64 bits wide, so the sum cannot wrap even when both header fields are near
        // 4 GiB. The result is compared with the size limit before it is narrowed to size_t.
        const uint64_t end = section.VirtualAddress + section_extent(section);
        if (end > size) {
            size = end;
        }
    }
    return size;
}

// Sections must lie behind the headers, and their raw data inside the image.
bool sections_fit(const PeViewC& image, size_t uSize)
{
    for (WORD i = 0; i < image.section_count(); ++i) {
        const IMAGE_SECTION_HEADER& section = image.section(i);
        // The headers in the block are what the second view reads from. A section starting among
        // them would overwrite the section table while it is still being walked.
        if (section.VirtualAddress < image.size_of_headers()) {
            return false;
        }
        // Applies the same condition as the copy loop in map_pe_image: a section without raw data
        // has nothing to copy, so its file range is not checked. The cast keeps the sum from
        // wrapping at 32 bits.
        if (section.SizeOfRawData && section.PointerToRawData &&
            uint64_t(section.PointerToRawData) + section.SizeOfRawData > uSize) {
            return false;
        }
    }
    return true;
}

// Adds delta to each address the relocation table lists. The table is a run of blocks, one per
// page, each a header followed by 16-bit entries; it ends at the directory size or at a block
// whose page address is 0. A malformed block or a slot outside the view fails the whole mapping.
bool relocate(const PeViewC& view, uint64_t delta)
{
    const IMAGE_DATA_DIRECTORY directory = view.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
    uint64_t offset = 0;
    while (offset + sizeof(IMAGE_BASE_RELOCATION) <= directory.Size) {
        const BYTE* header = view.at(uint64_t(directory.VirtualAddress) + offset, sizeof(IMAGE_BASE_RELOCATION));
        if (!header) {
            return false;
        }
        IMAGE_BASE_RELOCATION block;
        std::memcpy(&block, header, sizeof block);
        if (block.VirtualAddress == 0) {
            break;
        }
        // A block smaller than its own header would give a negative entry count below, and a size
        // of 0 would keep the loop on the same block forever.
        if (block.SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION) || offset + block.SizeOfBlock > directory.Size) {
            return false;
        }
        // A SizeOfBlock of 12 leaves 12 - 8 = 4 bytes, which is two entries.
        const size_t count = (block.SizeOfBlock - sizeof(IMAGE_BASE_RELOCATION)) / sizeof(WORD);
        const BYTE* entries = view.at(uint64_t(directory.VirtualAddress) + offset + sizeof block, count * sizeof(WORD));
        if (!entries) {
            return false;
        }
        // A page outside every section is left alone.
        if (view.find_section(block.VirtualAddress)) {
            for (size_t i = 0; i < count; ++i) {
                WORD entry = 0;
                std::memcpy(&entry, entries + i * sizeof(WORD), sizeof entry);
                // For page 0x2000, entry 0x3010 splits into type 3 and offset 0x010, so the slot
                // is at 0x2010.
                const uint64_t target = uint64_t(block.VirtualAddress) + (entry & 0x0FFF);
                const int type = entry >> 12;
                if (type == IMAGE_REL_BASED_HIGHLOW) {
                    BYTE* slot = view.in_view(target, sizeof(DWORD));
                    if (!slot) {
                        return false;
                    }
                    DWORD value = 0;
                    std::memcpy(&value, slot, sizeof value);
                    // Addition modulo 2^32, which also handles a block below the preferred base: a
                    // delta of -0x10000 narrows to 0xFFFF0000 and moves the value down by 0x10000.
                    value += DWORD(delta);
                    std::memcpy(slot, &value, sizeof value);
                } else if (type == IMAGE_REL_BASED_DIR64) {
                    BYTE* slot = view.in_view(target, sizeof(uint64_t));
                    if (!slot) {
                        return false;
                    }
                    uint64_t value = 0;
                    std::memcpy(&value, slot, sizeof value);
                    value += delta;
                    std::memcpy(slot, &value, sizeof value);
                }
            }
        }
        offset += block.SizeOfBlock;
    }
    return true;
}

// Fills the import slots of every library the image names. A library or function that cannot be
// found is not an error here: its slot receives UNRESOLVED_IMPORT and the mapping goes on. False
// means the tables themselves are malformed.
bool resolve_imports(const PeViewC& view, const ModuleResolver& resolver)
{
    const IMAGE_DATA_DIRECTORY directory = view.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (directory.VirtualAddress == 0) {
        return true;
    }
    const uint64_t width = view.is_64() ? sizeof(uint64_t) : sizeof(DWORD);
    const uint64_t ordinal_flag = view.is_64() ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32;
    for (uint64_t d = 0;; ++d) {
        // The directory's Size is not consulted; the walk ends at a descriptor with Name 0. A
        // table without that terminator eventually leaves the sections or the view, where the
        // lookup returns null.
        const BYTE* entry = view.at(directory.VirtualAddress + d * sizeof(IMAGE_IMPORT_DESCRIPTOR),
            sizeof(IMAGE_IMPORT_DESCRIPTOR));
        if (!entry) {
            return false;
        }
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        std::memcpy(&descriptor, entry, sizeof descriptor);
        if (descriptor.Name == 0) {
            return true;
        }
        const char* library_name = view.string_at(descriptor.Name);
        if (!library_name) {
            return false;
        }
        HMODULE library = resolver.load_library(library_name);
        const uint64_t lookup = descriptor.OriginalFirstThunk ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        for (uint64_t t = 0;; ++t) {
            const BYTE* thunk = view.at(lookup + t * width, width);
            // The name is read from one table and the address written to the other, in step. When
            // both are the same table, the entry has to be read into value before the slot is
            // overwritten.
            BYTE* slot = view.at_mutable(uint64_t(descriptor.FirstThunk) + t * width, width);
            if (!thunk || !slot) {
                return false;
            }
            // Starts at zero because a 32-bit image fills just the low four bytes.
            uint64_t value = 0;
            std::memcpy(&value, thunk, width);
            if (value == 0) {
                break;
            }
            LPCSTR wanted = nullptr;
            if (value & ordinal_flag) {
                // An ordinal travels in the pointer itself, as GetProcAddress expects: a 32-bit
                // entry of 0x80000005 becomes the pointer value 5.
                wanted = reinterpret_cast<LPCSTR>(uintptr_t(value & 0xFFFF));
            } else {
                // A hint, then the name.
                if (value > 0xFFFFFFFFu || !view.at(value, sizeof(WORD))) {
                    return false;
                }
                wanted = view.string_at(value + sizeof(WORD));
                if (!wanted) {
                    return false;
                }
            }
            FARPROC proc = library ? resolver.get_proc_address(library, wanted) : nullptr;
            const uint64_t address = proc ? uint64_t(reinterpret_cast<uintptr_t>(proc)) : UNRESOLVED_IMPORT;
            // Copies the low width bytes, so a 32-bit image receives the address cut to four
            // bytes.
            std::memcpy(slot, &address, width);
        }
    }
}

// Windows has no write-only page protection, so write access brings read access with it. A page
// with none of the three rights becomes inaccessible.
DWORD page_protection(DWORD characteristics)
{
    const bool execute = characteristics & IMAGE_SCN_MEM_EXECUTE;
    const bool read = characteristics & IMAGE_SCN_MEM_READ;
    const bool write = characteristics & IMAGE_SCN_MEM_WRITE;
    if (execute) {
        return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    }
    return write ? PAGE_READWRITE : read ? PAGE_READONLY : PAGE_NOACCESS;
}

// Headers read-only, each section as its characteristics ask; sections that
// share a page get the union of their rights.
bool protect_sections(const PeViewC& view, BYTE* pBlock, uint64_t size)
{
    // Rounds up so that a partial last page counts: 5000 bytes give (5000 + 4095) / 4096 = 2
    // pages. Pages that neither headers nor sections cover keep rights 0 and end up inaccessible.
    const size_t pages = size_t((size + kPageSize - 1) / kPageSize);
    std::vector<DWORD> rights(pages, 0);
    for (uint64_t p = 0; p * kPageSize < view.size_of_headers(); ++p) {
        rights[p] |= IMAGE_SCN_MEM_READ;
    }
    for (WORD i = 0; i < view.section_count(); ++i) {
        const IMAGE_SECTION_HEADER& section = view.section(i);
        const uint64_t extent = section_extent(section);
        if (extent == 0) {
            continue;
        }
        const uint64_t first = section.VirtualAddress / kPageSize;
        // The last byte decides, not the end: a section at 0x1000 with extent 0x1000 covers page 1
        // alone. Empty sections are skipped above because the subtraction would name a page they
        // do not occupy.
        const uint64_t last = (section.VirtualAddress + extent - 1) / kPageSize;
        for (uint64_t p = first; p <= last; ++p) {
            rights[p] |= section.Characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE);
        }
    }
    size_t start = 0;
    while (start < pages) {
        // Neighbouring pages with equal rights are changed in one call. Rights of R, RX, RX, RW
        // lead to three calls, the second one spanning two pages.
        size_t end = start + 1;
        while (end < pages && rights[end] == rights[start]) {
            ++end;
        }
        DWORD old = 0;
        if (!VirtualProtect(pBlock + start * kPageSize, (end - start) * kPageSize, page_protection(rights[start]), &old)) {
            return false;
        }
        start = end;
    }
    return true;
}

} // namespace

BYTE* map_pe_image(const BYTE* pImage, size_t uSize, DWORD uFlags, const ModuleResolver& resolver,
    size_t* pBlockSize)
{
    PeViewC image;
    // The order matters: sections_fit uses accessors that read through the file header pointer,
    // which is set only by a successful parse.
    if (!image.parse(pImage, uSize) || !sections_fit(image, uSize)) {
        return nullptr;
    }
    const uint64_t size = image_extent(image);
    if (size > kMaxImageExtent) {
        return nullptr;
    }
    const uint64_t preferred = image.image_base();
    // The preferred base is tried first because a block there needs no relocation. The memory is
    // writable for the copying and patching below, and it arrives zero-filled, which gives the
    // part of a section beyond its raw data its expected zeros.
    auto* block = static_cast<BYTE*>(VirtualAlloc(reinterpret_cast<LPVOID>(uintptr_t(preferred)), size_t(size),
        MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    if (!block) {
        block = static_cast<BYTE*>(VirtualAlloc(nullptr, size_t(size), MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    }
    if (!block) {
        return nullptr;
    }

    std::memcpy(block, pImage, image.size_of_headers());
    PeViewC view;
    // From here on addresses must resolve inside the block, so the headers are parsed again from
    // their copy. The view points into the block and must not be used after the block is freed.
    if (!view.parse(block, size_t(size))) {
        VirtualFree(block, 0, MEM_RELEASE);
        return nullptr;
    }
    for (WORD i = 0; i < view.section_count(); ++i) {
        const IMAGE_SECTION_HEADER& section = view.section(i);
        if (section.SizeOfRawData && section.PointerToRawData) {
            std::memcpy(block + section.VirtualAddress, pImage + section.PointerToRawData, section.SizeOfRawData);
        }
    }

    // Unsigned wraparound stands in for a negative distance: a block at 0x10000000 with a
    // preferred base of 0x20000000 gives 0xFFFFFFFFF0000000, and adding that subtracts 0x10000000.
    const uint64_t delta = uint64_t(reinterpret_cast<uintptr_t>(block)) - preferred;
    const bool relocation_due = !(uFlags & LOAD_MODULE_MAP_ONLY) && delta != 0 &&
        view.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).VirtualAddress != 0;
    // Short-circuit evaluation fixes the order: relocations, then imports, then protections.
    // Protecting first would make the writes of the other two fault on read-only pages.
    if ((relocation_due && !relocate(view, delta)) || !resolve_imports(view, resolver) ||
        !protect_sections(view, block, size)) {
        VirtualFree(block, 0, MEM_RELEASE);
        return nullptr;
    }

    // An image for another machine or of 32 bits is still mapped and returned; its entry point is
    // just not called.
    const bool runs_here = view.machine() == kHostMachine && view.is_64();
    if (!(uFlags & LOAD_MODULE_MAP_ONLY) && view.entry_point() != 0 && runs_here) {
        if (!view.at(view.entry_point(), 1)) {
            VirtualFree(block, 0, MEM_RELEASE);
            return nullptr;
        }
#if defined(__x86_64__)
        auto entry = reinterpret_cast<DllEntryProc>(block + view.entry_point());
        if (!entry(reinterpret_cast<HINSTANCE>(block), DLL_PROCESS_ATTACH, nullptr)) {
            // The module may have started something: the block stays.
            return nullptr;
        }
#endif
    }
    *pBlockSize = size_t(size);
    return block;
}
