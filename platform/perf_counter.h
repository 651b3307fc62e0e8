#pragma once
// Time: the high-resolution counter runs on the monotonic clock in
// nanoseconds (frequency 1e9).
#include "platform/win_types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
// Milliseconds of the monotonic clock; wraps after 49.7 days.
DWORD GetTickCount();
void Sleep(DWORD dwMilliseconds);

namespace platform {
// Tests: moves the counter by `nanoseconds` (0 restores it), to run code as
// on a machine that has been up for a long time.
void set_test_counter_offset(int64_t nanoseconds);
// Tests: holds the counter at `nanoseconds`, so that it moves only when the
// test moves it, until the next call of either of these.
void hold_test_counter(int64_t nanoseconds);
}  // namespace platform
