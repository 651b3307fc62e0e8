/*
 * Serves the Win32 counter, tick and sleep calls from POSIX clocks. The test hooks shift or freeze
 * only QueryPerformanceCounter; GetTickCount and Sleep go on with real time.
 */
#include "platform/perf_counter.h"

#include <time.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int64_t> g_iCounterOffset{0};
std::atomic<bool> g_bCounterHeld{false};
std::atomic<int64_t> g_iCounterHeldAt{0};

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    if (!lpPerformanceCount) {
        return FALSE;
    }
    lpPerformanceCount->QuadPart = g_bCounterHeld.load() ? g_iCounterHeldAt.load() : monotonic_ns() + g_iCounterOffset.load();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    if (!lpFrequency) {
        return FALSE;
    }
    lpFrequency->QuadPart = 1000000000LL;
    return TRUE;
}

// The milliseconds are computed in 64 bits and only then cut to 32, so 4294967296 ms reads as 0.
DWORD GetTickCount() { return static_cast<DWORD>(static_cast<uint64_t>(monotonic_ns() / 1000000)); }

void Sleep(DWORD dwMilliseconds) {
    timespec ts{};
    ts.tv_sec = dwMilliseconds / 1000;
    ts.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
    // A signal ends nanosleep early with the remainder left in ts, so the loop sleeps only what is
    // left.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void platform::set_test_counter_offset(int64_t nanoseconds) {
    g_bCounterHeld.store(false);
    g_iCounterOffset.store(nanoseconds);
}

void platform::hold_test_counter(int64_t nanoseconds) {
    // The value goes in before the flag, so a reader that sees the hold finds its value.
    g_iCounterHeldAt.store(nanoseconds);
    g_bCounterHeld.store(true);
}
