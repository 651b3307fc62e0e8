/*
 * Pins down how the platform's VirtualAlloc, VirtualFree and VirtualProtect treat addresses, sizes
 * and page states, on success and on refusal. The tests follow regions from reservation through
 * commit and protection changes to release. They share no state: a test that needs a region takes
 * its own.
 */
#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Four allocation steps of 64 KiB.
constexpr size_t kRegion = 0x40000;

// A 64 KiB aligned address with kRegion bytes that nothing holds.
BYTE* free_address()
{
    // Reserving twice the size leaves room for rounding up, which moves the address by at most
    // 0xFFFF, so kRegion bytes from the result lie within the range just given back. A probe at
    // 0x12341000 yields 0x12350000. The range stays free only until something else in the process
    // takes it.
    void* probe = VirtualAlloc(nullptr, 2 * kRegion, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_NE(probe, nullptr);
    EXPECT_TRUE(VirtualFree(probe, 0, MEM_RELEASE));
    return reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(probe) + 0xFFFF) & ~uintptr_t(0xFFFF));
}

TEST(VirtualMemoryTest, PreferredAddressIsHonouredWhenFreeAndRefusedWhenTaken)
{
    BYTE* address = free_address();
    // Rounded down to the allocation granularity.
    void* block = VirtualAlloc(address + 0x1234, kRegion - 0x2000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    // The request runs from 0x1234 to 0x3F234, yet the region starts at address itself.
    ASSERT_EQ(block, address);
    EXPECT_EQ(VirtualAlloc(address, 0x1000, MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualAlloc(address + 0x10000, 0x1000, MEM_RESERVE, PAGE_READWRITE), nullptr);
    // Committed memory is zeroed and writable, to the last page asked for.
    EXPECT_EQ(address[0], 0);
    address[kRegion - 0x1000 - 1] = 7;
    ASSERT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    block = VirtualAlloc(address, 0x1000, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_EQ(block, address);
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}

TEST(VirtualMemoryTest, CommitInsideAReservationOnly)
{
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(region, nullptr);
    // A commit rounds to pages, not to 64 KiB: the 16 bytes at 0x2010 commit the page at 0x2000.
    EXPECT_EQ(VirtualAlloc(region + 0x2010, 0x10, MEM_COMMIT, PAGE_READWRITE), region + 0x2000);
    region[0x2000] = 5;
    // Committing again keeps the contents.
    EXPECT_EQ(VirtualAlloc(region + 0x2000, 0x1000, MEM_COMMIT, PAGE_READWRITE), region + 0x2000);
    EXPECT_EQ(region[0x2000], 5);
    // Across the end of the region, or outside every region: refused.
    EXPECT_EQ(VirtualAlloc(region + kRegion - 0x1000, 0x2000, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualAlloc(region + kRegion, 0x1000, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(region + 0x2000, 0x1000, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

TEST(VirtualMemoryTest, ProtectReportsTheOldProtectionOfCommittedPages)
{
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(region, nullptr);
    ASSERT_NE(VirtualAlloc(region, 0x3000, MEM_COMMIT, PAGE_READWRITE), nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(region + 0x1000, 0x1000, PAGE_EXECUTE_READ, &old));
    EXPECT_EQ(old, DWORD(PAGE_READWRITE));
    // The range 0x1800 to 0x2800 touches two pages with different protections; the old value
    // reported is that of the first, at 0x1000.
    ASSERT_TRUE(VirtualProtect(region + 0x1800, 0x1000, PAGE_READONLY, &old));
    EXPECT_EQ(old, DWORD(PAGE_EXECUTE_READ));
    ASSERT_TRUE(VirtualProtect(region, 0x3000, PAGE_READWRITE, &old));
    EXPECT_EQ(old, DWORD(PAGE_READWRITE));
    // Its pages were changed back: writable again.
    std::memset(region, 1, 0x3000);

    EXPECT_FALSE(VirtualProtect(region + 0x2000, 0x2000, PAGE_READWRITE, &old));  // into uncommitted pages
    EXPECT_FALSE(VirtualProtect(region, 0x1000, PAGE_READWRITE | PAGE_READONLY, &old));
    EXPECT_FALSE(VirtualProtect(region, 0x1000, PAGE_READWRITE, nullptr));
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualProtect(region, 0x1000, PAGE_READWRITE, &old));
}

TEST(VirtualMemoryTest, ReleaseTakesTheWholeRegionByItsBase)
{
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, kRegion, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    // These three refusals are for an address inside the region, a size other than 0 with
    // MEM_RELEASE, and no free type. They must leave the region held, or the release after them
    // would fail.
    EXPECT_FALSE(VirtualFree(region + 0x1000, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(region, kRegion, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(region, 0, 0));
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST(VirtualMemoryTest, BadRequestsFail)
{
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, 0x1000, 0, PAGE_READWRITE), nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, 0x1000, MEM_RESERVE | MEM_COMMIT, 0), nullptr);
    // The largest size there is: rounding it up to whole pages by adding 0xFFF would wrap around
    // to 0.
    EXPECT_EQ(VirtualAlloc(nullptr, SIZE_MAX, MEM_RESERVE, PAGE_NOACCESS), nullptr);
}

} // namespace
