#pragma once

#include "modules/fmod/mp3_decoder.h"
#include "modules/fmod/output_choice.h"
#include "modules/fmod/pcm_output.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// An opened MP3 stream and its playback. The position is a frame count at the
// stream's rate: fixed while stopped, running while it plays, never past the
// end. Playing through ALSA a thread feeds the device and the position is what
// the device has played; on the silent output it follows the monotonic clock.
// Calls come from one thread at a time (the library serialises them).
class SoundStreamC {
public:
  SoundStreamC() = default;
  ~SoundStreamC();
  SoundStreamC(const SoundStreamC&) = delete;
  SoundStreamC& operator=(const SoundStreamC&) = delete;

  Mp3DecoderC& get_decoder() { return m_oDecoder; }

  bool is_playing() const { return m_bPlaying; }
  // Starts from the current position.
  void play(const OutputChoiceC& output);
  // Keeps the position reached.
  void stop();
  // Moves the position (clamped to the end); a playing stream goes on from it.
  void set_time_ms(int64_t ms);
  int64_t get_time_ms();
  void set_pan(int pan) { m_iPan.store(pan); }

  int m_iChannel = -1;

private:
  void start_run();
  void end_run();
  void feed();
  void fall_back_to_clock();
  int64_t position_locked(int64_t now) const;
  int64_t ns_to_frames(int64_t ns) const;

  Mp3DecoderC m_oDecoder;
  std::unique_ptr<PcmOutputC> m_pPcm;
  std::thread m_oThread;
  std::atomic<bool> m_bStopFeed{false};
  std::atomic<int> m_iPan{-1};
  bool m_bPlaying = false;

  // Shared with the feeding thread.
  mutable std::mutex m_oLock;
  bool m_bUsePcm = false;
  int64_t m_iBaseFrames = 0;    // position where this run started
  int64_t m_iStartNs = 0;       // clock at that moment
  int64_t m_iWrittenFrames = 0; // handed to the device in this run
  int64_t m_iPlayedFrames = 0;  // heard of those, at m_iStampNs
  int64_t m_iStampNs = 0;
  bool m_bDeviceRunning = false;
};
