/*
 * Compares the position a playing stream reports with the wall clock, through playing, seeking,
 * stopping, running out and closing, on each of the three outputs. Tests begin with start(), which
 * opens a stream, seeks, plays it and notes when the play call happened. Since a call takes time
 * and the thread can be delayed, wall time is read on both sides of a call and the two readings
 * bound the expected position. The tests run in real time, so their sleeps and tolerances belong
 * together.
 */
#include "fsound_fixture.h"

#include <cstring>

namespace {

// The same clock behaviour on each output: the silent one, ALSA's "null"
// device (the feeding thread, with a device that takes frames at any speed),
// and the default (a real device where there is one, else the silent one).
class FsoundClockTest : public FsoundTest, public ::testing::WithParamInterface<const char*> {
protected:
  const char* output() const override { return GetParam(); }

  void SetUp() override {
    // A null parameter means the default output and must be tested before strcmp sees it.
    // GTEST_SKIP returns from this function, so the base SetUp does not run for a skipped output.
    if (GetParam() && std::strcmp(GetParam(), "silent") != 0 && !alsa_device_opens(GetParam())) {
      GTEST_SKIP() << "no ALSA device " << GetParam();
    }
    FsoundTest::SetUp();
  }

  // Returns null after recording a failure, so callers assert on the result. EXPECT is used
  // because the ASSERT macros need a function returning void.
  FSOUND_STREAM* start(const std::string& mp3, int from_ms) {
    FSOUND_STREAM* s = fs.open_memory(mp3);
    EXPECT_NE(s, nullptr) << fs.GetError();
    if (s) {
      EXPECT_EQ(fs.Stream_SetTime(s, from_ms), 1);
      played_at = timed([&] { EXPECT_GE(fs.Stream_Play(FSOUND_FREE, s), 0); });
    }
    return s;
  }

  // Each start overwrites this, so with two streams it describes only the second.
  WallSpan played_at;  // around the latest start's play

  // The stream position advances with the wall clock over about a second.
  void expect_follows_wall_clock(FSOUND_STREAM* s) {
    sleep_ms(150);  // past any device start-up
    long long before0 = now_ms();
    int t0 = fs.Stream_GetTime(s);
    long long after0 = now_ms();
    sleep_ms(1000);
    long long before1 = now_ms();
    int t1 = fs.Stream_GetTime(s);
    long long after1 = now_ms();
    // lo is the shortest time that can lie between the two position readings and hi the longest.
    // With wall times of 0 and 2 ms around the first and 1002 and 1005 around the second, they are
    // 1000 and 1005, and an advance from 960 to about 1045 ms passes.
    double lo = static_cast<double>(before1 - after0);
    double hi = static_cast<double>(after1 - before0);
    EXPECT_GE(t1 - t0, lo * 0.97 - 10) << "from " << t0 << " to " << t1;
    EXPECT_LE(t1 - t0, hi * 1.03 + 10) << "from " << t0 << " to " << t1;
  }

  // Playing out from near the end, the time stops at the stream's length.
  void expect_stops_at_end(const std::string& mp3, int length_ms) {
    // Only 300 ms are left to play, so the 600 ms sleep runs well past the end.
    FSOUND_STREAM* s = start(mp3, length_ms - 300);
    ASSERT_NE(s, nullptr);
    sleep_ms(600);
    int end = fs.Stream_GetTime(s);
    EXPECT_GE(end, length_ms - 20);
    EXPECT_LE(end, length_ms + 150);  // encoder delay and padding
    sleep_ms(200);
    // An exact match is required, since a finished stream's clock has to stand still.
    EXPECT_EQ(fs.Stream_GetTime(s), end);
    EXPECT_EQ(fs.Stream_Close(s), 1);
  }
};

TEST_P(FsoundClockTest, FollowsWallClock) {
  FSOUND_STREAM* s = start(sine(), 0);
  ASSERT_NE(s, nullptr);
  expect_follows_wall_clock(s);
}

TEST_P(FsoundClockTest, StopsAdvancingAtEnd) {
  expect_stops_at_end(sine(), kSineMs);
}

TEST_P(FsoundClockTest, MonoLowRateStreamKeepsMilliseconds) {
  // One second at 22050 Hz in mono shows whether the stream's own rate is used: counting its 22050
  // frames at 44100 Hz would give 500 ms.
  expect_stops_at_end(make_sine_mp3(1.0, 22050, 1), 1000);
}

TEST_P(FsoundClockTest, SetTimeRestartsWhilePlaying) {
  FSOUND_STREAM* s = start(sine(), 0);
  ASSERT_NE(s, nullptr);
  sleep_ms(200);
  // One jump forward and one back. Both checks measure from the same seek, so the second also
  // shows that the clock kept running from the target.
  for (int target : {1500, 300}) {
    WallSpan set = timed([&] { EXPECT_EQ(fs.Stream_SetTime(s, target), 1); });
    expect_time_since(fs, s, target, set, 30);
    sleep_ms(250);
    expect_time_since(fs, s, target, set, 40);
  }
}

TEST_P(FsoundClockTest, SetTimeBeyondEndHoldsAtEnd) {
  FSOUND_STREAM* s = start(sine(), 0);
  ASSERT_NE(s, nullptr);
  // A target past the end is accepted and held at the end, while the negative one below is refused
  // with an error.
  ASSERT_EQ(fs.Stream_SetTime(s, 3 * kSineMs), 1);
  int end = fs.Stream_GetTime(s);
  EXPECT_GE(end, kSineMs - 20);
  EXPECT_LE(end, kSineMs + 150);
  sleep_ms(100);
  EXPECT_EQ(fs.Stream_GetTime(s), end);
  EXPECT_EQ(fs.Stream_SetTime(s, -1), 0);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
}

TEST_P(FsoundClockTest, StopHoldsPositionAndPlayResumes) {
  FSOUND_STREAM* s = start(sine(), 0);
  ASSERT_NE(s, nullptr);
  sleep_ms(300);
  // From the end of the play call to just before the stop is the least that can have played; hi
  // below spans both calls and is the most.
  long long lo = now_ms() - played_at.after;
  ASSERT_EQ(fs.Stream_Stop(s), 1);
  long long hi = now_ms() - played_at.before;
  int stopped = fs.Stream_GetTime(s);
  EXPECT_GE(stopped, lo - 40);
  EXPECT_LE(stopped, hi + 40);
  sleep_ms(200);
  EXPECT_EQ(fs.Stream_GetTime(s), stopped);
  // There is no seek before this play, so the position must go on from where it stopped.
  WallSpan resumed = timed([&] { EXPECT_GE(fs.Stream_Play(FSOUND_FREE, s), 0); });
  sleep_ms(200);
  expect_time_since(fs, s, stopped, resumed, 40);
}

TEST_P(FsoundClockTest, CloseWhilePlaying) {
  FSOUND_STREAM* a = start(sine(), 0);
  FSOUND_STREAM* b = start(sine(), 1000);
  ASSERT_TRUE(a && b);
  sleep_ms(50);
  EXPECT_EQ(fs.Stream_Close(a), 1);
  // Shuts down the whole library with a stream active, so Init has to run again before the next
  // stream is opened.
  fs.Close();  // b is still playing
  EXPECT_EQ(fs.Init(44100, 32, 0), 1);
  FSOUND_STREAM* c = start(sine(), 0);
  ASSERT_NE(c, nullptr);
  sleep_ms(100);
  // Asks for only 60 of the 100 ms slept, which leaves room for the output to start up.
  EXPECT_GE(fs.Stream_GetTime(c), 60);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FsoundClockTest,
                         ::testing::Values("silent", "null", nullptr),
                         [](const auto& info) {
                           // Null is handled first because strcmp must not receive it. Test name
                           // suffixes may hold only letters, digits and underscores, and each must
                           // be unique.
                           return std::string(!info.param ? "DefaultOutput"
                                              : std::strcmp(info.param, "null") == 0 ? "AlsaNull"
                                                                                   : "Silent");
                         });

}  // namespace
