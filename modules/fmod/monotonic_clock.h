#pragma once

#include <cstdint>
#include <ctime>

// Nanoseconds on CLOCK_MONOTONIC: the clock of the silent output.
inline int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
