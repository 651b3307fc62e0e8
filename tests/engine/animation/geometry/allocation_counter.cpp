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
    if (void* p = std::malloc(uSize == 0 ? 1 : uSize)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t uSize) { return operator new(uSize); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
