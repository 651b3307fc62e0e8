/*
 * Plays generated MP3 streams through ALSA's null device and checks the reported stream time, play
 * over damaged data and an unload in mid-play. The name from output() reaches the module through
 * an environment variable, which the base SetUp writes before it loads the library.
 */
#include "fsound_fixture.h"

#include <memory>
#include <random>

namespace {

// Through ALSA's "null" device the feeding thread decodes the whole stream at
// once, so decoding faults show up right after the play.
class FsoundDeviceTest : public FsoundTest {
protected:
  const char* output() const override { return "null"; }

  void SetUp() override {
    // Has to run before the base SetUp: the skip returns here, so the library is not loaded and
    // TearDown finds a null handle.
    if (!alsa_device_opens("null")) {
      GTEST_SKIP() << "no ALSA null device";
    }
    FsoundTest::SetUp();
  }
};

TEST_F(FsoundDeviceTest, CallersBlockMayGoAfterOpen) {
  auto block = std::make_unique<std::string>(sine());
  FSOUND_STREAM* s = fs.open_memory(*block);
  ASSERT_NE(s, nullptr);
  // Frees the block before the play, so a module still reading from it would touch freed memory.
  block.reset();
  WallSpan play = timed([&] { EXPECT_GE(fs.Stream_Play(FSOUND_FREE, s), 0); });
  sleep_ms(150);
  expect_time_since(fs, s, 0, play, 40);
}

TEST_F(FsoundDeviceTest, DamagedMiddlePlaysToItsEnd) {
  std::string mp3 = sine();
  std::mt19937 random(3);
  // Overwrites the middle third; the fixed seed gives the same damage in each run.
  for (size_t i = mp3.size() / 3; i < mp3.size() * 2 / 3; ++i) {
    mp3[i] = static_cast<char>(random());
  }
  FSOUND_STREAM* s = fs.open_memory(mp3);
  ASSERT_NE(s, nullptr);
  ASSERT_GE(fs.Stream_Play(FSOUND_FREE, s), 0);
  sleep_ms(100);
  // Seeks to 2300 of 2500 ms, so the 300 ms sleep runs past the end.
  ASSERT_EQ(fs.Stream_SetTime(s, kSineMs - 200), 1);
  sleep_ms(300);
  int end = fs.Stream_GetTime(s);
  EXPECT_LE(end, kSineMs + 150);
  sleep_ms(100);
  EXPECT_EQ(fs.Stream_GetTime(s), end);
}

TEST_F(FsoundDeviceTest, UnloadWhilePlayingStopsCleanly) {
  FSOUND_STREAM* s = fs.open_memory(sine());
  ASSERT_NE(s, nullptr);
  ASSERT_GE(fs.Stream_Play(FSOUND_FREE, s), 0);
  fs.unload();  // no FSOUND_Close
  ASSERT_TRUE(fs.load()) << fs.error;
  ASSERT_EQ(fs.Init(44100, 32, 0), 1);
}

}  // namespace
