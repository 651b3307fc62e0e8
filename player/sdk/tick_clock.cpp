/*
 * Works out ticks per second and its inverse at construction, then converts values to ticks and
 * back with that rate.
 */
#include "player/sdk/tick_clock.h"

namespace {

int32_t at_least_one(int value) { return value < 1 ? 1 : value; }

}  // namespace

TickClockC::TickClockC(int tempo, int beats, int accuracy)
    : m_iTempo(at_least_one(tempo)), m_iBeats(at_least_one(beats)),
      m_iAccuracy(at_least_one(accuracy))
{
    // Kept in this form, in floating point: for any accuracy it equals
    // 256 x tempo x beats / 60.
    m_dTicksPerSecond = ((256.0 / m_iAccuracy) * m_iTempo * m_iBeats) * m_iAccuracy * (1.0 / 60.0);
    m_dSecondsPerTick = 1.0 / m_dTicksPerSecond;
}

double TickClockC::to_ticks(double value, double units_per_second) const
{
    // Written as a negation so that NaN also gives 0.
    if (!(units_per_second > 0.0))
        return 0.0;
    return value / units_per_second * m_dTicksPerSecond;
}

double TickClockC::from_ticks(double ticks, double units_per_second) const
{
    return ticks / m_dTicksPerSecond * units_per_second;
}

TickClockC& shared_tick_clock()
{
    // The rate is 256 x 120 x 4 / 60 = 2048 ticks per second, so to_ticks(500, 1000) gives about
    // 1024.
    static TickClockC clock(120, 4, 2);
    return clock;
}
