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
        ASSERT_GE(c.QuadPart, last);
        last = c.QuadPart;
    }
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_GE(b.QuadPart - a.QuadPart, 20000000LL);
    EXPECT_LT(b.QuadPart - a.QuadPart, 5000000000LL);
}

TEST(PerfCounter, TickCountAgreesWithCounter) {
    LARGE_INTEGER c{};
    DWORD before = GetTickCount();
    QueryPerformanceCounter(&c);
    DWORD after = GetTickCount();
    DWORD from_counter = static_cast<DWORD>(static_cast<uint64_t>(c.QuadPart / 1000000));
    EXPECT_LE(static_cast<DWORD>(from_counter - before), after - before);
}

TEST(PerfCounter, NullArgumentsFail) {
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}
