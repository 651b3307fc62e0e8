#pragma once

#include <cstdint>

// The one pseudo-random sequence that the procedural effects and the image
// effects share: a 32-bit state per thread, state = state * 214013 + 2531011,
// each draw (state >> 16) & 0x7FFF. Output depends on the exact sequence.
inline constexpr int TSG_RAND_MAX = 0x7FFF;

void TsgSrand(std::uint32_t uSeed);
int TsgRand();
