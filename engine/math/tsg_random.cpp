/*
 * Steps a per-thread state that starts at 1, so unseeded threads repeat one sequence.
 */
#include "engine/math/tsg_random.h"

namespace {
thread_local std::uint32_t t_uState = 1;
}  // namespace

void TsgSrand(std::uint32_t uSeed) { t_uState = uSeed; }

int TsgRand()
{
    t_uState = t_uState * 214013u + 2531011u;
    return static_cast<int>((t_uState >> 16) & 0x7FFF);
}
