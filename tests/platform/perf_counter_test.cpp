/*
 * Checks the high-resolution counter and its agreement with the millisecond tick count, then the
 * hooks that let a test hold the counter still. One count is one nanosecond, and the limits in the
 * tests rest on that.
 */
#include "platform/perf_counter.h"

#include <gtest/gtest.h>

TEST(PerfCounter, FrequencyIsNanoseconds) {
    LARGE_INTEGER f{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 1000000000LL);
}

TEST(PerfCounter, CounterNeverGoesBackAndFollowsSleep) {
    LARGE_INTEGER a{};
    LARGE_INTEGER b{};
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    int64_t last = a.QuadPart;
    for (int i = 0; i < 1000; ++i) {
        LARGE_INTEGER c{};
        QueryPerformanceCounter(&c);
        // Two readings in a row may be equal; only a step back is an error.
        ASSERT_GE(c.QuadPart, last);
        last = c.QuadPart;
    }
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    // 20 ms are 20,000,000 counts. The upper limit of 5 seconds leaves room for a busy machine.
    EXPECT_GE(b.QuadPart - a.QuadPart, 20000000LL);
    EXPECT_LT(b.QuadPart - a.QuadPart, 5000000000LL);
}

TEST(PerfCounter, TickCountAgreesWithCounter) {
    LARGE_INTEGER c{};
    DWORD before = GetTickCount();
    QueryPerformanceCounter(&c);
    DWORD after = GetTickCount();
    // Dividing by 1,000,000 turns nanoseconds into milliseconds, and the cast to 32 bits wraps as
    // the tick count does.
    DWORD from_counter = static_cast<DWORD>(static_cast<uint64_t>(c.QuadPart / 1000000));
    // Unsigned differences stay right across a wrap. With before 100, counter 101 and after 102
    // this is 1 <= 2; a counter behind before would wrap to a huge value and fail.
    EXPECT_LE(static_cast<DWORD>(from_counter - before), after - before);
}

TEST(PerfCounter, NullArgumentsFail) {
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST(PerfCounter, AHeldCounterMovesOnlyWhenTheTestMovesIt) {
    const int64_t held = int64_t{1} << 62;
    platform::hold_test_counter(held);
    LARGE_INTEGER a{};
    LARGE_INTEGER b{};
    QueryPerformanceCounter(&a);
    Sleep(2);
    QueryPerformanceCounter(&b);
    EXPECT_EQ(a.QuadPart, held);
    EXPECT_EQ(b.QuadPart, held);
    platform::hold_test_counter(held + 5);
    QueryPerformanceCounter(&b);
    EXPECT_EQ(b.QuadPart, held + 5);
    // Released: the monotonic clock again, far below the held time.
    platform::set_test_counter_offset(0);
    QueryPerformanceCounter(&b);
    EXPECT_LT(b.QuadPart, held / 2);
}
