/*
 * Checks that a tick clock derives one rate from tempo and beats, converts with it in both
 * directions, and stays usable when its settings or units are not positive. Most tests build a
 * clock of their own from tempo, beats and accuracy. The shared clock is read twice before main
 * and again in its own test; no test here writes to it, so they can run in any order.
 */
#include "player/sdk/tick_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Read during static initialisation, before main: the shared clock must
// already be whole.
const int g_iSharedTempoAtStart = shared_tick_clock().get_tempo();
// The order in which statics of different source files are initialised is unspecified, so a shared
// clock that was a plain global elsewhere could still be zero when these two lines read it.
const double g_dSharedRateAtStart = shared_tick_clock().get_ticks_per_second();

TEST(TickClock, RateIsTheSameForEveryAccuracy)
{
    struct Case {
        int tempo, beats, accuracy;
        double ticks_per_second;
    };
    // The expected rate is 256 * tempo * beats / 60: 120 and 8 give 4096, 120 and 4 give 2048.
    // Accuracy has no part in it, hence the rows that differ in nothing else.
    const Case cases[] = {
        {120, 8, 1, 4096.0}, {120, 8, 2, 4096.0}, {120, 8, 3, 4096.0}, {120, 8, 4, 4096.0},
        {120, 8, 7, 4096.0}, {120, 4, 2, 2048.0}, {125, 4, 3, 256.0 * 125 * 4 / 60},
    };
    for (const Case& c : cases) {
        TickClockC clock(c.tempo, c.beats, c.accuracy);
        EXPECT_DOUBLE_EQ(clock.get_ticks_per_second(), c.ticks_per_second)
            << c.tempo << " " << c.beats << " " << c.accuracy;
        EXPECT_DOUBLE_EQ(clock.get_seconds_per_tick(), 1.0 / c.ticks_per_second);
        EXPECT_EQ(clock.get_accuracy(), c.accuracy);
    }
}

TEST(TickClock, ConvertsBetweenTicksAndUnits)
{
    TickClockC clock(120, 8, 3);
    struct Case {
        bool to_ticks;
        double value, units_per_second, expected;
    };
    // Ticks are value / units * rate: 500 at 1000 units per second is half a second, so 2048. The
    // way back is ticks / rate * units: 12288 / 4096 * 1024 = 3072. Negative values keep their
    // sign.
    const Case cases[] = {
        {true, 1.0, 1.0, 4096.0},       {true, 1024.0, 1024.0, 4096.0},
        {true, 500.0, 1000.0, 2048.0},  {true, 65536.0 * 2.5, 65536.0, 10240.0},
        {true, -1.0, 1.0, -4096.0},     {false, 4096.0, 1000.0, 1000.0},
        {false, 2048.0, 1.0, 0.5},      {false, 4096.0 * 3, 1024.0, 3072.0},
    };
    for (const Case& c : cases) {
        double got = c.to_ticks ? clock.to_ticks(c.value, c.units_per_second)
                                : clock.from_ticks(c.value, c.units_per_second);
        EXPECT_DOUBLE_EQ(got, c.expected) << c.to_ticks << " " << c.value << " " << c.units_per_second;
    }
}

TEST(TickClock, NonPositiveSettingsStillGiveAFinitePositiveRate)
{
    // In the row with all three negative, the product of tempo and beats is positive, so the rate
    // alone could look right; the getter checks below still require each setting to be at least 1.
    const int cases[][3] = {{0, 8, 2}, {120, 0, 2}, {120, 8, 0}, {-120, -8, -2}, {0, 0, 0}};
    for (const auto& c : cases) {
        TickClockC clock(c[0], c[1], c[2]);
        double rate = clock.get_ticks_per_second();
        EXPECT_TRUE(std::isfinite(rate) && rate > 0.0) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_TRUE(std::isfinite(clock.to_ticks(1.0, 1.0)));
        EXPECT_TRUE(std::isfinite(clock.from_ticks(4096.0, 1000.0)));
        EXPECT_GE(clock.get_tempo(), 1);
        EXPECT_GE(clock.get_beats(), 1);
        EXPECT_GE(clock.get_accuracy(), 1);
    }
}

TEST(TickClock, ToTicksIgnoresNonPositiveUnits)
{
    TickClockC clock(120, 8, 1);
    EXPECT_EQ(clock.to_ticks(1.0, 0.0), 0.0);
    EXPECT_EQ(clock.to_ticks(1.0, -1000.0), 0.0);
    // NaN compares false with everything, so a guard written as units <= 0 would let it through.
    EXPECT_EQ(clock.to_ticks(1.0, std::nan("")), 0.0);
}

TEST(TickClock, StateStartsAtZero)
{
    TickClockC clock(120, 8, 1);
    EXPECT_EQ(clock.get_state(), 0);
    clock.set_state(1);
    EXPECT_EQ(clock.get_state(), 1);
}

TEST(TickClock, SharedClockExistsFromStartUp)
{
    EXPECT_EQ(g_iSharedTempoAtStart, 120);
    EXPECT_DOUBLE_EQ(g_dSharedRateAtStart, 2048.0);
    TickClockC& shared = shared_tick_clock();
    EXPECT_EQ(&shared, &shared_tick_clock());
    EXPECT_EQ(shared.get_tempo(), 120);
    EXPECT_EQ(shared.get_beats(), 4);
    EXPECT_EQ(shared.get_accuracy(), 2);
}

TEST(TickClock, CopyTakesEveryValue)
{
    // The scene plugin overwrites the shared clock with the player's.
    TickClockC player(120, 8, 3);
    player.set_state(1);
    TickClockC engine(120, 4, 2);
    engine = player;
    EXPECT_EQ(engine.get_beats(), 8);
    EXPECT_EQ(engine.get_accuracy(), 3);
    EXPECT_EQ(engine.get_state(), 1);
    // One second gives 4096 ticks only if the rate came over too; a rate left from the engine's 4
    // beats would give 2048.
    EXPECT_DOUBLE_EQ(engine.to_ticks(1.0, 1.0), 4096.0);
}

}  // namespace
