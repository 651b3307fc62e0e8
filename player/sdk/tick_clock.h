#pragma once
#include <cstdint>

// The time context: converts between document ticks and any unit per second
// from the scene's tempo and beats. Operations in this fixed order.
class TickClockC {
public:
    // Values below 1 are taken as 1, so the rate is always positive and finite.
    TickClockC(int tempo, int beats, int accuracy);
    TickClockC(const TickClockC&) = default;
    TickClockC& operator=(const TickClockC&) = default;

    virtual ~TickClockC() = default;
    // value / units_per_second x ticks per second; 0 for units_per_second <= 0.
    virtual double to_ticks(double value, double units_per_second) const;
    // ticks / ticks per second x units_per_second.
    virtual double from_ticks(double ticks, double units_per_second) const;
    virtual int get_tempo() const { return m_iTempo; }
    virtual int get_beats() const { return m_iBeats; }
    virtual int get_accuracy() const { return m_iAccuracy; }
    virtual int get_state() const { return m_iState; }
    virtual void set_state(int state) { m_iState = state; }

    double get_ticks_per_second() const { return m_dTicksPerSecond; }
    double get_seconds_per_tick() const { return m_dSecondsPerTick; }

private:
    int32_t m_iTempo;
    int32_t m_iBeats;
    int32_t m_iAccuracy;  // kept; does not change the rate
    double m_dTicksPerSecond;
    double m_dSecondsPerTick;
    int32_t m_iState = 0;
};

// The shared time context (tempo 120, beats 4, accuracy 2) of the scene
// engine and the built-in plugins. Made on first use, so a static
// initialiser anywhere may call this.
TickClockC& shared_tick_clock();
