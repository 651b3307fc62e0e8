/*
 * Decodes the show's music file to 16-bit samples and checks its length, loudness and beat. The
 * suite decodes once, before its first test, and the tests share that result and only read it. Two
 * of them reduce it to a series of RMS levels, in one-second blocks to follow the loudness and in
 * 10 ms blocks to find the beat. A failed decode leaves the rate at zero, so each test asserts the
 * rate before it relies on the samples.
 */
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "content/content_files.h"
#include "content/show.h"
#include "tests/content/content_output.h"

namespace {

struct DecodedS {
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
    // Samples count every channel, so 88200 of them in stereo at 44100 Hz last one second.
    double seconds() const { return rate > 0 && channels > 0 ? samples.size() / double(channels) / rate : 0.0; }
};

// Decodes the whole file with the decoder the sound stand-in uses.
DecodedS decode(const std::vector<uint8_t>& mp3)
{
    DecodedS out;
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle)
        return out;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the decoder's default formats so that only the 16-bit ones added below can come out;
    // the cast to int16_t further down relies on that.
    mpg123_format_none(handle);
    for (long rate : {44100L, 48000L, 32000L, 22050L})
        mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The whole file is fed at once, so the read loop ends when the decoder asks for more input.
    if (mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, mp3.data(), mp3.size()) == MPG123_OK) {
        std::vector<unsigned char> buffer(1 << 16);
        for (;;) {
            size_t done = 0;
            const int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
            if (result == MPG123_NEW_FORMAT) {
                int encoding = 0;
                mpg123_getformat(handle, &out.rate, &out.channels, &encoding);
            }
            const auto* pcm = reinterpret_cast<const int16_t*>(buffer.data());
            // `done` counts bytes, two to a sample. Appending before the result is tested keeps
            // what the last read delivered.
            out.samples.insert(out.samples.end(), pcm, pcm + done / 2);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
    }
    mpg123_delete(handle);
    return out;
}

class MusicTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::vector<uint8_t> mp3 = read_content_file(CONTENT_MUSIC_FILE);
        s_oMusic = new DecodedS(decode(mp3));
    }
    static void TearDownTestSuite()
    {
        delete s_oMusic;
        s_oMusic = nullptr;
    }

    // Level of the mono mix in blocks of `block` seconds.
    static std::vector<double> levels(double block)
    {
        const DecodedS& m = *s_oMusic;
        // Needs a rate above zero: with blocks of no frames the loop below would never advance. A
        // last, partial block is left out.
        const size_t frames = static_cast<size_t>(block * m.rate);
        std::vector<double> out;
        for (size_t first = 0; (first + frames) * m.channels <= m.samples.size(); first += frames) {
            double sum = 0.0;
            for (size_t i = first; i < first + frames; ++i) {
                double v = 0.0;
                for (int c = 0; c < m.channels; ++c)
                    v += m.samples[i * m.channels + c];
                // Averages the channels and scales full scale to 1.0.
                v /= m.channels * 32768.0;
                sum += v * v;
            }
            out.push_back(std::sqrt(sum / frames));
        }
        return out;
    }

    static DecodedS* s_oMusic;
};

DecodedS* MusicTest::s_oMusic = nullptr;

TEST_F(MusicTest, DecodesToAtLeastTheShowsLength)
{
    ASSERT_GT(s_oMusic->rate, 0) << "no frame decoded from " << content_path(CONTENT_MUSIC_FILE);
    EXPECT_EQ(s_oMusic->channels, 2);
    // The show ends where the music ends: not before it, and no later than
    // the encoder's last padded frame.
    const double show_seconds = static_cast<double>(SHOW_LENGTH) / TICKS_PER_SECOND;
    EXPECT_GE(s_oMusic->seconds(), show_seconds);
    EXPECT_LE(s_oMusic->seconds(), show_seconds + 0.2);
}

TEST_F(MusicTest, PlaysThroughTheShowWithoutClipping)
{
    ASSERT_GT(s_oMusic->rate, 0);
    const std::vector<double> seconds = levels(1.0);
    const size_t show_seconds = static_cast<size_t>(SHOW_LENGTH / TICKS_PER_SECOND);
    ASSERT_GE(seconds.size(), show_seconds);
    // Audible from the first second until the final chord fades out over
    // the last two bars (four seconds), dying away at the show's end.
    for (size_t s = 1; s + 3 < show_seconds; ++s)
        EXPECT_GT(seconds[s], 0.01) << "nearly silent at " << s << " s";
    // Compares the last second with one that lies before the four-second fade.
    EXPECT_LT(seconds[show_seconds - 1], 0.3 * seconds[show_seconds - 6]) << "the music fades out at its end";
    size_t full_scale = 0;
    for (int16_t v : s_oMusic->samples)
        full_scale += v == INT16_MAX || v == INT16_MIN;
    EXPECT_LT(full_scale, s_oMusic->samples.size() / 10000) << "clipped";
}

TEST_F(MusicTest, PulsesAtTempo120)
{
    ASSERT_GT(s_oMusic->rate, 0);
    // The loudness every 10 ms, between 10 s and 50 s, correlated with
    // itself: the beat repeats every half second.
    const std::vector<double> env = levels(0.01);
    ASSERT_GE(env.size(), 5000u);
    std::vector<double> part(env.begin() + 1000, env.begin() + 5000);
    double mean = 0.0;
    for (double v : part)
        mean += v;
    // Taking off the mean keeps steady loudness from correlating at every lag.
    mean /= part.size();
    const auto correlation = [&](size_t lag) {
        double sum = 0.0;
        for (size_t i = 0; i + lag < part.size(); ++i)
            sum += (part[i] - mean) * (part[i + lag] - mean);
        // Divides by the number of pairs, which shrinks as the lag grows, so that long lags
        // compare fairly with short ones.
        return sum / (part.size() - lag);
    };
    size_t best = 0;
    // Lags of 300 to 900 ms leave out the half beat at 25 and the double beat at 100; at 120 beats
    // a minute the peak is due at 50.
    for (size_t lag = 30; lag <= 90; ++lag)
        if (best == 0 || correlation(lag) > correlation(best))
            best = lag;
    EXPECT_NEAR(static_cast<double>(best), 50.0, 1.0) << "strongest repeat after " << best * 10 << " ms";
}

}  // namespace
