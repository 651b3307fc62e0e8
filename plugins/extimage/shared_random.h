#pragma once
#include <cstdint>

// The pseudo-random sequence that drawn copies depend on: one 32-bit state per
// thread, x = x * 214013 + 2531011, each draw (x >> 16) & 0x7FFF.
inline constexpr int SHARED_RANDOM_MAX = 0x7FFF;

void shared_srand(uint32_t seed);
int shared_rand();
