#pragma once
// Time: the high-resolution counter runs on the monotonic clock in
// nanoseconds (frequency 1e9).
#include "platform/win_types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
// Milliseconds of the monotonic clock; wraps after 49.7 days.
DWORD GetTickCount();
void Sleep(DWORD dwMilliseconds);
