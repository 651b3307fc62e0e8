#pragma once
// Counts the allocations made through operator new on this thread, so a
// test can show that a per-frame step allocates nothing.

#include <cstdint>

namespace AllocationCounter {
std::int64_t Count();
}  // namespace AllocationCounter
