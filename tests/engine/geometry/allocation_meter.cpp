/*
 * Replaces the global operator new and delete so that each block passes through take() and give(),
 * which keep a count of live bytes and its peak. Reset() stores the current count as the base, and
 * PeakSinceReset() reports the peak above it.
 */
#include "allocation_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so allocations made by static constructors are counted too.
std::atomic<std::int64_t> g_iLive{0};
std::atomic<std::int64_t> g_iBase{0};
std::atomic<std::int64_t> g_iPeak{0};

// Sizes as the allocator keeps them, so a block counts the same when it
// comes and when it goes.
void* take(std::size_t uSize) noexcept
{
    // operator new must return a non-null pointer even for size 0.
    void* p = std::malloc(uSize == 0 ? 1 : uSize);
    if (p != nullptr) {
        const auto iSize = static_cast<std::int64_t>(malloc_usable_size(p));
        const std::int64_t iLive = g_iLive.fetch_add(iSize) + iSize;
        std::int64_t iPeak = g_iPeak.load();
        // A failed exchange reloads iPeak, so the loop ends once another thread has stored a peak
        // at least as high.
        while (iLive > iPeak && !g_iPeak.compare_exchange_weak(iPeak, iLive)) {
        }
    }
    return p;
}

void give(void* p) noexcept
{
    if (p != nullptr) {
        // The size has to be read before the block is freed.
        g_iLive.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
        std::free(p);
    }
}
}  // namespace

void AllocationMeter::Reset()
{
    g_iBase = g_iLive.load();
    g_iPeak = g_iBase.load();
}

// With 1000 bytes live at Reset and a peak of 1600, this gives 600.
std::int64_t AllocationMeter::PeakSinceReset() { return g_iPeak.load() - g_iBase.load(); }

void* operator new(std::size_t uSize)
{
    if (void* p = take(uSize)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t uSize) { return operator new(uSize); }
void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept { return take(uSize); }
void* operator new[](std::size_t uSize, const std::nothrow_t&) noexcept { return take(uSize); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
