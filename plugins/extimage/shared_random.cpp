/*
 * Yields a repeatable sequence per thread; after shared_srand(1) the first draw is 41.
 */
#include "plugins/extimage/shared_random.h"

namespace {
thread_local uint32_t t_uState = 1;
}  // namespace

void shared_srand(uint32_t seed) { t_uState = seed; }

int shared_rand()
{
    t_uState = t_uState * 214013u + 2531011u;
    return static_cast<int>((t_uState >> 16) & 0x7FFF);
}
