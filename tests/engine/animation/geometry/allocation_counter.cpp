/*
 * Replaces the program's global operator new and delete with malloc and free, raising a per-thread
 * counter at each allocation so that Count() can be compared before and after a step.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::int64_t t_iAllocations = 0;
}  // namespace

std::int64_t AllocationCounter::Count() { return t_iAllocations; }

void* operator new(std::size_t uSize)
{
    ++t_iAllocations;
    // malloc(0) may return null, which would look like a failed allocation, while operator new
    // must return a real pointer even for size 0.
    if (void* p = std::malloc(uSize == 0 ? 1 : uSize)) {
        return p;
    }
    throw std::bad_alloc();
}

// Forwards to the single-object form, which counts the block once.
void* operator new[](std::size_t uSize) { return operator new(uSize); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// The nothrow forms too (the library's temporary buffers use them), so every
// block freed here was taken here.
void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept
{
    ++t_iAllocations;
    return std::malloc(uSize == 0 ? 1 : uSize);
}
void* operator new[](std::size_t uSize, const std::nothrow_t& kTag) noexcept { return operator new(uSize, kTag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
