// Replaces the program's operator new and delete (all but the aligned
// forms, which keep their pairs) with ones that count what is not yet freed.
#include "tests/player/sdk/counted_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic because threads may allocate at the same time; relaxed order is enough, as the counter
// guards no other memory.
std::atomic<long> g_iOutstanding{0};

void* allocate(std::size_t size)
{
    // malloc(0) may return null, which would look like a failure; asking for one byte avoids that.
    void* at = std::malloc(size ? size : 1);
    if (at)
        g_iOutstanding.fetch_add(1, std::memory_order_relaxed);
    return at;
}

void deallocate(void* at) noexcept
{
    // Deleting null is legal and was not counted, so it must leave the total as it is.
    if (!at)
        return;
    g_iOutstanding.fetch_sub(1, std::memory_order_relaxed);
    std::free(at);
}

void* allocate_or_throw(std::size_t size)
{
    // Tries again after each run of the new handler, which may have freed memory; the loop ends
    // with a block, with bad_alloc once no handler is set, or with whatever the handler throws.
    for (;;) {
        if (void* at = allocate(size))
            return at;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

}  // namespace

long counted_allocations::outstanding() { return g_iOutstanding.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* at) noexcept { deallocate(at); }
void operator delete[](void* at) noexcept { deallocate(at); }
void operator delete(void* at, std::size_t) noexcept { deallocate(at); }
void operator delete[](void* at, std::size_t) noexcept { deallocate(at); }
void operator delete(void* at, const std::nothrow_t&) noexcept { deallocate(at); }
void operator delete[](void* at, const std::nothrow_t&) noexcept { deallocate(at); }
