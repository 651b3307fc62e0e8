/*
 * Builds a piece of music from formulas alone: each instrument adds its notes to a shared
 * floating-point stereo mix, which is then faded, limited and turned into interleaved 16-bit
 * samples. The bar number decides which instruments play, so the arrangement stretches or shrinks
 * with the length asked for. Hats and snares draw from one noise generator with a fixed seed, so
 * the same arguments repeat the same noise, while reordering those calls changes it.
 */
#include "content/music_synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double BEAT = 0.5;  // seconds at tempo 120
constexpr double BAR = 4 * BEAT;

// Equal temperament around note 69 at 440 Hz: note 57, twelve semitones lower, gives 220 Hz.
double note_frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Stereo float mix that voices add their notes into.
class MixC {
public:
    // The right channel takes its size from the left one, which works because m_aLeft is declared,
    // and so built, first.
    MixC(int sample_rate, double seconds)
        : m_iRate(sample_rate), m_aLeft(static_cast<size_t>(seconds * sample_rate)), m_aRight(m_aLeft.size())
    {
    }

    int rate() const { return m_iRate; }
    size_t size() const { return m_aLeft.size(); }
    // Adds `voice(t)` (t in seconds from the start) for `length` seconds at
    // `start`, panned from -1 (left) to 1 (right).
    template <typename Voice> void add(double start, double length, float pan, Voice&& voice)
    {
        if (start < 0.0 || length <= 0.0)
            return;
        const size_t first = static_cast<size_t>(start * m_iRate);
        const size_t count = static_cast<size_t>(length * m_iRate);
        // A note that runs past the end of the mix is cut there, and one that starts beyond it
        // adds nothing.
        const size_t last = std::min(first + count, m_aLeft.size());
        // The two gains add up to 1: a pan of 0.6 gives 0.2 on the left and 0.8 on the right, and
        // the centre gives 0.5 to each.
        const float left = 0.5f * (1.0f - pan);
        const float right = 0.5f * (1.0f + pan);
        for (size_t i = first; i < last; ++i) {
            // The voice is called once per sample in rising order from t = 0. The pad, kick and
            // hat keep phase, filter or noise state between calls and rely on that.
            const float v = static_cast<float>(voice(static_cast<double>(i - first) / m_iRate));
            m_aLeft[i] += v * left;
            m_aRight[i] += v * right;
        }
    }
    std::vector<float>& left() { return m_aLeft; }
    std::vector<float>& right() { return m_aRight; }

private:
    int m_iRate;
    std::vector<float> m_aLeft;
    std::vector<float> m_aRight;
};

// Band-limited sawtooth (polyBLEP), phase in [0, 1).
double saw(double phase, double step)
{
    // The plain ramp jumps from 1 to -1 where the phase wraps, which would alias harshly. Within
    // one step on either side a quadratic correction pulls both ends to the middle: at phase 0 the
    // value is -1 + 1 = 0, and just below phase 1 it nears 1 - 1 = 0.
    double value = 2.0 * phase - 1.0;
    if (phase < step) {
        const double t = phase / step;
        value -= t + t - t * t - 1.0;
    } else if (phase > 1.0 - step) {
        const double t = (phase - 1.0) / step;
        value -= t * t + t + t + 1.0;
    }
    return value;
}

// Attack, then hold, then a release after `hold` seconds.
double pad_envelope(double t, double attack, double hold, double release)
{
    // `hold` counts from the start of the note and includes the attack. Callers ask the mix for
    // hold plus release, 2.0 + 0.6 seconds for a pad, so the level reaches zero just where the
    // note is cut.
    if (t < attack)
        return t / attack;
    if (t < hold)
        return 1.0;
    return std::max(0.0, 1.0 - (t - hold) / release);
}

// A deterministic noise source.
class NoiseC {
public:
    double next()
    {
        m_uState = m_uState * 1664525u + 1013904223u;
        // The upper 24 bits, divided by 2^23 and shifted down by 1, give values from -1 up to but
        // not including 1.
        return static_cast<double>(m_uState >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t m_uState = 0x2545F491u;
};

struct ChordS {
    int pad[3];
    int bass;
};

// Am, F, C, G, one bar each.
const ChordS PROGRESSION[4] = {
    {{57, 60, 64}, 45},
    {{57, 60, 65}, 41},
    {{55, 60, 64}, 48},
    {{55, 59, 62}, 43},
};

// Lengths are in beats; those of the phrase below add up to 16, exactly the four bars of the
// progression.
struct MelodyNoteS {
    int midi;
    double beats;
};

// One phrase over the four chords.
const MelodyNoteS MELODY[] = {
    {76, 1.5}, {74, 0.5}, {72, 1}, {69, 1},  // Am
    {72, 1},   {69, 1},   {72, 1}, {74, 1},  // F
    {76, 2},   {79, 1},   {76, 1},  // C
    {74, 3},   {71, 1},  // G
};

void add_pad(MixC& mix, int bar, const ChordS& chord)
{
    const double start = bar * BAR;
    for (int n = 0; n < 3; ++n) {
        for (int side = 0; side < 2; ++side) {
            // Two slightly detuned saws, one on each side, through a soft low-pass.
            const double f = note_frequency(chord.pad[n]) * (side ? 1.0015 : 0.9985);
            const double step = f / mix.rate();
            // The starting phases differ among the six voices so that they do not begin in step;
            // the largest, 0.76, still lies in the range saw expects.
            double phase = 0.13 * n + 0.5 * side;
            double low = 0.0;
            // Coefficient of a one-pole low-pass at 1400 Hz: about 0.18 at 44100 Hz, the share of
            // the remaining difference that `low` covers with each sample.
            const double k = 1.0 - std::exp(-2.0 * PI * 1400.0 / mix.rate());
            mix.add(start, BAR + 0.6, side ? 0.6f : -0.6f, [&](double t) {
                const double v = saw(phase, step);
                phase += step;
                if (phase >= 1.0)
                    phase -= 1.0;
                low += k * (v - low);
                return 0.045 * low * pad_envelope(t, 0.35, BAR, 0.6);
            });
        }
    }
}

void add_bass(MixC& mix, int bar, const ChordS& chord)
{
    const double f = note_frequency(chord.bass);
    // In beats, so the notes start 0, 0.75, 1.0 and 1.75 seconds into the bar; the last one rings
    // on into the next bar.
    for (double at : {0.0, 1.5, 2.0, 3.5}) {
        mix.add(bar * BAR + at * BEAT, 0.45, 0.0f, [&](double t) {
            const double body = std::sin(2.0 * PI * f * t) + 0.25 * std::sin(4.0 * PI * f * t);
            const double env = std::min(1.0, t / 0.005) * std::exp(-t / 0.22);
            return 0.22 * std::tanh(1.5 * body) * env;
        });
    }
}

void add_arpeggio(MixC& mix, int bar, const ChordS& chord, float level)
{
    const int order[8] = {0, 1, 2, 3, 2, 1, 3, 2};
    for (int i = 0; i < 8; ++i) {
        const int index = order[i];
        // Indices 0 to 2 are the pad's notes an octave up, and 3 is its lowest note two octaves
        // up. Over A minor the bar runs 69, 72, 76, 81, 76, 72, 81, 76.
        const int midi = index < 3 ? chord.pad[index] + 12 : chord.pad[0] + 24;
        const double f = note_frequency(midi);
        const float pan = (i % 2) ? 0.35f : -0.35f;
        mix.add(bar * BAR + i * BEAT / 2, 0.6, pan, [&](double t) {
            const double v = std::sin(2.0 * PI * f * t) + 0.2 * std::sin(6.0 * PI * f * t);
            const double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.16);
            return level * 0.07 * v * env;
        });
    }
}

void add_melody(MixC& mix, int first_bar)
{
    double at = first_bar * BAR;
    for (const MelodyNoteS& note : MELODY) {
        const double f = note_frequency(note.midi);
        const double length = note.beats * BEAT;
        mix.add(at, length + 0.3, 0.1f, [&](double t) {
            const double vibrato = 1.0 + 0.004 * std::sin(2.0 * PI * 5.0 * t) * std::min(1.0, t / 0.4);
            const double v = std::sin(2.0 * PI * f * vibrato * t) + 0.15 * std::sin(4.0 * PI * f * t);
            return 0.09 * v * pad_envelope(t, 0.03, length, 0.3) * (0.8 + 0.2 * std::exp(-t / 0.3));
        });
        at += length;
    }
}

void add_kick(MixC& mix, double at)
{
    double phase = 0.0;
    mix.add(at, 0.4, 0.0f, [&](double t) {
        // The pitch drops from 143 Hz towards 48 Hz, so the phase is summed sample by sample;
        // multiplying the current frequency by t would give a different sweep.
        phase += 2.0 * PI * (48.0 + 95.0 * std::exp(-t / 0.035)) / mix.rate();
        return 0.42 * std::sin(phase) * std::exp(-t / 0.16);
    });
}

void add_hat(MixC& mix, NoiseC& noise, double at, float level)
{
    double previous = 0.0;
    mix.add(at, 0.12, 0.3f, [&](double t) {
        const double n = noise.next();
        const double high = n - previous;  // keeps the hiss, drops the body
        previous = n;
        return level * 0.05 * high * std::exp(-t / 0.028);
    });
}

void add_snare(MixC& mix, NoiseC& noise, double at)
{
    mix.add(at, 0.3, -0.1f, [&](double t) {
        const double tone = std::sin(2.0 * PI * 190.0 * t) * std::exp(-t / 0.05);
        return 0.1 * (0.6 * noise.next() * std::exp(-t / 0.09) + tone);
    });
}

}  // namespace

MusicS synthesise_music(int sample_rate, double seconds)
{
    MusicS music;
    // Written as a negation so that a NaN length is refused too. The empty result keeps a sample
    // rate of 0, which write_mp3 rejects.
    if (sample_rate <= 0 || !(seconds > 0.0))
        return music;
    MixC mix(sample_rate, seconds);
    NoiseC noise;
    // The piece runs to a final chord; the mix cuts it where the track ends.
    const int bars = static_cast<int>(std::ceil(seconds / BAR));
    // For 80 seconds there are 40 bars: drums play in bars 2 to 35, bass from 4 and arpeggio from
    // 8 up to 37, and the final chord fills 38 and 39.
    const int last_beat_bar = bars - 4;
    for (int bar = 0; bar < bars; ++bar) {
        const ChordS& chord = PROGRESSION[bar % 4];
        const bool final_chord = bar >= bars - 2;
        add_pad(mix, bar, final_chord ? PROGRESSION[0] : chord);
        if (final_chord)
            continue;
        if (bar >= 4)
            add_bass(mix, bar, chord);
        if (bar >= 8)
            add_arpeggio(mix, bar, chord, bar < 12 ? 0.6f : 1.0f);
        // The phrase lasts four bars, so it starts only on the first chord and only if it ends
        // before the drums stop: at bars 12, 16, 20, 24, 28 and 32 of 40.
        if (bar >= 12 && bar + 4 <= last_beat_bar && bar % 4 == 0)
            add_melody(mix, bar);
        if (bar < 2 || bar >= last_beat_bar)
            continue;
        for (int beat = 0; beat < 4; ++beat) {
            const double at = bar * BAR + beat * BEAT;
            add_kick(mix, at);
            if (bar >= 4)
                add_hat(mix, noise, at + BEAT / 2, beat % 2 ? 1.0f : 0.7f);
            if (bar >= 8 && beat % 2 == 1)
                add_snare(mix, noise, at);
        }
    }

    // Fade in over the first two seconds and out over the final chord's two
    // bars, then round off the peaks.
    const double fade_out = std::max(0.0, seconds - 2.0 * BAR);
    music.sample_rate = sample_rate;
    music.samples.resize(mix.size() * 2);
    for (size_t i = 0; i < mix.size(); ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        double gain = std::min(1.0, t / 2.0);
        // The divisor is the smaller of the track's length and 4 seconds, so it is never zero
        // here. With 80 seconds the fade begins at 76, where the final chord enters.
        if (t > fade_out)
            gain *= std::max(0.0, 1.0 - (t - fade_out) / (seconds - fade_out));
        for (int c = 0; c < 2; ++c) {
            // tanh keeps the sum of all voices within -1 to 1, so the scaled value stays within
            // 30000 and cannot overflow 16 bits.
            const double v = std::tanh(1.1 * gain * (c ? mix.right()[i] : mix.left()[i]));
            music.samples[2 * i + c] = static_cast<int16_t>(std::lround(v * 30000.0));
        }
    }
    return music;
}
