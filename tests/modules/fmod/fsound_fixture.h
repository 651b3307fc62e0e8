#pragma once

#include "fsound_module.h"
#include "sine_mp3.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

inline long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Wall-clock moments on both sides of the call that started a stream run.
struct WallSpan {
  long long before = 0;
  long long after = 0;
};

template <typename Call>
WallSpan timed(Call call) {
  WallSpan span;
  span.before = now_ms();
  call();
  span.after = now_ms();
  return span;
}

// The stream time is `from` plus the wall time since the run started, within
// `slack` ms. Wall times are taken on both sides of each call, so a busy
// machine widens the window instead of failing the check.
inline void expect_time_since(const FsoundModule& fs, FSOUND_STREAM* s, int from, WallSpan start,
                              int slack) {
  long long lo = now_ms() - start.after;
  int t = fs.Stream_GetTime(s);
  long long hi = now_ms() - start.before;
  EXPECT_GE(t - from, lo - slack) << "time " << t << " from " << from;
  EXPECT_LE(t - from, hi + slack) << "time " << t << " from " << from;
}

inline bool alsa_device_opens(const char* name) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return false;
  }
  snd_pcm_close(pcm);
  snd_config_update_free_global();
  return true;
}

// Loads the module with the output named by output() and initialises it as
// the player does; unloads it again after each test.
class FsoundTest : public ::testing::Test {
protected:
  static constexpr int kSineMs = 2500;

  virtual const char* output() const { return "silent"; }

  void SetUp() override {
    if (output()) {
      setenv("DUSK_SOUND", output(), 1);
    } else {
      unsetenv("DUSK_SOUND");
    }
    ASSERT_TRUE(fs.load()) << fs.error;
    ASSERT_EQ(fs.Init(44100, 32, 0), 1);
  }

  void TearDown() override {
    if (fs.handle) {
      fs.Close();
      fs.unload();
    }
  }

  static const std::string& sine() {
    static const std::string mp3 = make_sine_mp3(kSineMs / 1000.0, 44100, 2);
    return mp3;
  }

  FsoundModule fs;
};
