#pragma once
#include <cstdint>
#include <vector>

// The show's music: a calm piece in A minor at tempo 120 (pad, bass,
// arpeggio, a melody and a beat) that fades out at its end.
struct MusicS {
    int sample_rate = 0;
    // Interleaved left and right samples.
    std::vector<int16_t> samples;

    double seconds() const { return sample_rate > 0 ? samples.size() / 2.0 / sample_rate : 0.0; }
};

constexpr int MUSIC_SAMPLE_RATE = 44100;
constexpr double MUSIC_SECONDS = 80.0;

MusicS synthesise_music(int sample_rate = MUSIC_SAMPLE_RATE, double seconds = MUSIC_SECONDS);
