/*
 * Provides the Win32 page calls on top of mmap, mprotect and munmap. The kernel holds the
 * mappings, while a table of regions remembers the Win32 protection of each page, which lets later
 * calls tell committed pages from reserved ones and report an old protection. The public calls
 * check their arguments, then hold g_mutex while they change the mapping and the table together.
 * Pages have to be reserved before they can be committed, and committed before their protection
 * can change.
 */
#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace {

// Reservations at a requested address start on a multiple of 64 KiB; commits and protection
// changes round to the system page instead.
constexpr uintptr_t kAllocationGranularity = 0x10000;

// A reserved region; each page holds its protection, 0 while not committed.
struct Region {
    // Length in bytes from the base, a multiple of the page size; aPages has one entry per page of
    // it.
    size_t uSize = 0;
    std::vector<DWORD> aPages;
};

std::mutex g_mutex;
// Keyed by the base address mmap returned. Regions do not overlap, so only the nearest base at or
// below an address can hold it.
std::map<uintptr_t, Region> g_regions;

uintptr_t page_size()
{
    static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// -1 for a value that is not exactly one of the page protections.
int to_prot(DWORD protect)
{
    // Write-copy needs no mode of its own because the mappings are private. A combined value such
    // as PAGE_NOACCESS | PAGE_READWRITE, 0x05, matches no case and gives -1.
    switch (protect) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return -1;
    }
}

// Rounds the start down to start_align, a power of two, and the end up to a page. With 4 KiB
// pages, 0x12345 with size 0x1000 becomes 0x12000 to 0x14000 at page alignment, but 0x10000 to
// 0x14000 at 64 KiB.
bool round_out(uintptr_t start, size_t size, uintptr_t start_align, uintptr_t* first, uintptr_t* last)
{
    const uintptr_t page = page_size();
    // Refuses an empty range, one that wraps around, and one so near the top that rounding its end
    // up would overflow.
    if (size == 0 || start + size < start || start + size > UINTPTR_MAX - page) {
        return false;
    }
    *first = start & ~(start_align - 1);
    *last = (start + size + page - 1) & ~(page - 1);
    return true;
}

// The region holding [first, last), or null; the caller holds the lock.
std::map<uintptr_t, Region>::iterator find_region(uintptr_t first, uintptr_t last)
{
    // upper_bound finds the first base above the address, so one step back gives the last base at
    // or below it.
    auto it = g_regions.upper_bound(first);
    if (it == g_regions.begin()) {
        return g_regions.end();
    }
    --it;
    // A range running past the end fails even if another region adjoins this one.
    if (last > it->first + it->second.uSize) {
        return g_regions.end();
    }
    return it;
}

LPVOID reserve(uintptr_t address, size_t size, bool commit, DWORD protect, int prot)
{
    uintptr_t first = 0;
    uintptr_t last = 0;
    if (!round_out(address, size, address ? kAllocationGranularity : 1, &first, &last)) {
        return nullptr;
    }
    const size_t length = last - first;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (!commit) {
        flags |= MAP_NORESERVE;
    }
    // Makes mmap fail when something already occupies the range; plain MAP_FIXED would silently
    // replace it.
    if (first) {
        flags |= MAP_FIXED_NOREPLACE;
    }
    void* block = mmap(reinterpret_cast<void*>(first), length, commit ? prot : PROT_NONE, flags, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    if (first && reinterpret_cast<uintptr_t>(block) != first) {
        // A kernel that does not know the flag took the address as a hint.
        munmap(block, length);
        return nullptr;
    }
    Region region;
    region.uSize = length;
    region.aPages.assign(length / page_size(), commit ? protect : 0);
    g_regions[reinterpret_cast<uintptr_t>(block)] = std::move(region);
    return block;
}

LPVOID commit(uintptr_t address, size_t size, DWORD protect, int prot)
{
    uintptr_t first = 0;
    uintptr_t last = 0;
    if (!round_out(address, size, page_size(), &first, &last)) {
        return nullptr;
    }
    auto it = find_region(first, last);
    if (it == g_regions.end()) {
        return nullptr;
    }
    // Nothing is mapped anew, so pages committed earlier keep their contents and only take the new
    // protection. The table follows only once mprotect has succeeded.
    if (mprotect(reinterpret_cast<void*>(first), last - first, prot) != 0) {
        return nullptr;
    }
    const size_t index = (first - it->first) / page_size();
    for (size_t i = 0; i < (last - first) / page_size(); ++i) {
        it->second.aPages[index + i] = protect;
    }
    return reinterpret_cast<LPVOID>(first);
}

} // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocation_type, DWORD protect)
{
    const int prot = to_prot(protect);
    // An unknown protection fails even a pure reservation, whose pages are mapped PROT_NONE
    // whatever was asked.
    if (prot < 0 || allocation_type == 0 || (allocation_type & ~DWORD(MEM_COMMIT | MEM_RESERVE)) != 0) {
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(address);
    const bool want_commit = (allocation_type & MEM_COMMIT) != 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    // MEM_COMMIT alone with a null address comes here too, and the new region is then committed at
    // once.
    if ((allocation_type & MEM_RESERVE) || !address) {
        return reserve(start, size, want_commit, protect, prot);
    }
    return commit(start, size, protect, prot);
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD free_type)
{
    if (free_type != MEM_RELEASE || size != 0) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // The lookup is exact, so an address inside a region fails rather than freeing the whole of
    // it.
    auto it = g_regions.find(reinterpret_cast<uintptr_t>(address));
    if (it == g_regions.end()) {
        return FALSE;
    }
    if (munmap(address, it->second.uSize) != 0) {
        return FALSE;
    }
    g_regions.erase(it);
    return TRUE;
}

BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD new_protect, DWORD* old_protect)
{
    const int prot = to_prot(new_protect);
    uintptr_t first = 0;
    uintptr_t last = 0;
    if (prot < 0 || !old_protect ||
        !round_out(reinterpret_cast<uintptr_t>(address), size, page_size(), &first, &last)) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = find_region(first, last);
    if (it == g_regions.end()) {
        return FALSE;
    }
    const size_t index = (first - it->first) / page_size();
    const size_t count = (last - first) / page_size();
    // Checks the whole range before changing it, so one uncommitted page makes the call fail with
    // nothing altered.
    for (size_t i = 0; i < count; ++i) {
        if (it->second.aPages[index + i] == 0) {
            return FALSE;
        }
    }
    if (mprotect(reinterpret_cast<void*>(first), last - first, prot) != 0) {
        return FALSE;
    }
    *old_protect = it->second.aPages[index];
    for (size_t i = 0; i < count; ++i) {
        it->second.aPages[index + i] = new_protect;
    }
    return TRUE;
}
