/*
 * Plays a decoded stream either by feeding a sound device from a thread or, without a device, by
 * letting the clock alone advance the position. Each run begins in start_run, which seeks the
 * decoder and resets the counters, and ends in end_run, which joins the thread and empties the
 * device. In between, the thread publishes written and played frame counts under the lock, and
 * position_locked derives the current position from them. The decoder and the device have no lock
 * of their own, so the controlling side changes them only while no thread runs.
 */
#include "modules/fmod/sound_stream.h"

#include "modules/fmod/monotonic_clock.h"

#include <algorithm>
#include <chrono>

namespace {

// About 23 ms at 44.1 kHz: how long a stop may wait for the feeding thread.
constexpr size_t kChunkFrames = 1024;

// Balance on interleaved stereo: 0 full left, 128 middle, 255 full right.
void apply_pan(int16_t* samples, size_t frames, int pan) {
  if (pan < 0) {
    return;
  }
  // The favoured side stays at full level and the other fades, so no sample can overflow: pan 64
  // gives left 1.0 and right about 0.5.
  float left = std::min(1.0f, (255 - pan) / 127.5f);
  float right = std::min(1.0f, pan / 127.5f);
  for (size_t i = 0; i < frames; ++i) {
    samples[2 * i] = static_cast<int16_t>(samples[2 * i] * left);
    samples[2 * i + 1] = static_cast<int16_t>(samples[2 * i + 1] * right);
  }
}

}  // namespace

SoundStreamC::~SoundStreamC() {
  // Destroying a std::thread that is still joinable would terminate the process.
  stop();
}

int64_t SoundStreamC::ns_to_frames(int64_t ns) const {
  if (ns <= 0) {
    return 0;
  }
  // Computed in double because a 64-bit integer product would overflow after about 58 hours at
  // 44100 Hz.
  return static_cast<int64_t>(static_cast<double>(ns) * m_oDecoder.get_rate() / 1e9);
}

// Needs m_oLock held. With base 1000, 500 frames of time elapsed, 400 written and 300 played, an
// idle device gives 1300; a running one stamped 50 frames ago gives 1350.
int64_t SoundStreamC::position_locked(int64_t now) const {
  // Never ahead of the time since the run began, so a device that swallows
  // frames faster than it plays them cannot rush the clock.
  int64_t pos = m_iBaseFrames + ns_to_frames(now - m_iStartNs);
  if (m_bUsePcm) {
    int64_t played = m_iPlayedFrames;
    if (m_bDeviceRunning) {
      played += ns_to_frames(now - m_iStampNs);
    }
    pos = std::min(pos, m_iBaseFrames + std::min(played, m_iWrittenFrames));
  }
  return std::min(pos, m_oDecoder.get_length_frames());
}

void SoundStreamC::play(const OutputChoiceC& output) {
  if (m_bPlaying) {
    return;
  }
  // If the device does not open, m_pPcm stays null and start_run uses the clock.
  if (!output.m_bSilent && !m_pPcm) {
    auto pcm = std::make_unique<PcmOutputC>();
    if (pcm->open(output.m_sDevice.c_str(), m_oDecoder.get_rate(), output.m_iBufferMs)) {
      m_pPcm = std::move(pcm);
    }
  }
  m_bPlaying = true;
  start_run();
}

void SoundStreamC::start_run() {
  // A failed seek also drops this run to the clock.
  bool pcm = m_pPcm && m_oDecoder.seek(m_iBaseFrames);
  int64_t now = monotonic_ns();
  {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_bUsePcm = pcm;
    m_iStartNs = now;
    m_iWrittenFrames = 0;
    m_iPlayedFrames = 0;
    m_iStampNs = now;
    m_bDeviceRunning = false;
  }
  if (!pcm) {
    return;
  }
  m_bStopFeed = false;
  try {
    m_oThread = std::thread(&SoundStreamC::feed, this);
  } catch (...) {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_bUsePcm = false;
  }
}

void SoundStreamC::end_run() {
  if (m_oThread.joinable()) {
    // The flag must precede the join, and the reset must follow it, since the thread uses the
    // device without the lock.
    m_bStopFeed = true;
    m_oThread.join();
  }
  if (m_pPcm) {
    m_pPcm->reset();
  }
}

void SoundStreamC::stop() {
  if (!m_bPlaying) {
    return;
  }
  // Taken before the join, so waiting for the thread does not count as playing time.
  int64_t now = monotonic_ns();
  end_run();
  {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_iBaseFrames = position_locked(now);
    m_bUsePcm = false;
  }
  m_bPlaying = false;
  m_pPcm.reset();  // frees the device for others
}

void SoundStreamC::set_time_ms(int64_t ms) {
  int64_t frame = std::clamp<int64_t>(ms * m_oDecoder.get_rate() / 1000, 0, m_oDecoder.get_length_frames());
  if (!m_bPlaying) {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_iBaseFrames = frame;
    return;
  }
  end_run();
  {
    std::lock_guard<std::mutex> guard(m_oLock);
    m_iBaseFrames = frame;
  }
  start_run();
}

int64_t SoundStreamC::get_time_ms() {
  std::lock_guard<std::mutex> guard(m_oLock);
  int64_t frames = m_bPlaying ? position_locked(monotonic_ns()) : m_iBaseFrames;
  return frames * 1000 / m_oDecoder.get_rate();
}

void SoundStreamC::fall_back_to_clock() {
  std::lock_guard<std::mutex> guard(m_oLock);
  int64_t now = monotonic_ns();
  // Must come while m_bUsePcm is still set, so that the new base is what the device played; the
  // clock then counts on from there.
  m_iBaseFrames = position_locked(now);
  m_iStartNs = now;
  m_bUsePcm = false;
}

void SoundStreamC::feed() {
  int16_t samples[kChunkFrames * 2];
  while (!m_bStopFeed) {
    size_t count = m_oDecoder.read(samples, kChunkFrames);
    if (count == 0) {
      break;
    }
    apply_pan(samples, count, m_iPan.load());
    size_t done = 0;
    while (done < count) {
      if (m_bStopFeed) {
        return;
      }
      long taken = m_pPcm->write(samples + 2 * done, count - done);
      if (taken < 0) {
        // A device that died goes on as the silent output from where it was.
        fall_back_to_clock();
        return;
      }
      // After a recovered underrun taken is 0, and the loop offers the same samples again.
      done += static_cast<size_t>(taken);
      long delay = 0;
      bool known = m_pPcm->get_delay(&delay);
      bool running = m_pPcm->is_running();
      std::lock_guard<std::mutex> guard(m_oLock);
      m_iWrittenFrames += taken;
      if (known) {
        // With 5000 written and a delay of 2000, 3000 have been heard. The clamp absorbs delays
        // that are negative or exceed this run's frames.
        m_iPlayedFrames = std::clamp<int64_t>(m_iWrittenFrames - delay, 0, m_iWrittenFrames);
        m_iStampNs = monotonic_ns();
      }
      m_bDeviceRunning = running;
    }
  }
  // End of the stream: let the device play out what it holds.
  m_pPcm->start_if_prepared();
  while (!m_bStopFeed) {
    long delay = 0;
    bool known = m_pPcm->get_delay(&delay);
    bool running = m_pPcm->is_running();
    {
      std::lock_guard<std::mutex> guard(m_oLock);
      if (!known || delay <= 0 || !running) {
        // Nothing more will be heard, so everything written counts as played and the position can
        // reach the end.
        m_iPlayedFrames = m_iWrittenFrames;
        m_bDeviceRunning = false;
        return;
      }
      m_iPlayedFrames = std::clamp<int64_t>(m_iWrittenFrames - delay, 0, m_iWrittenFrames);
      m_iStampNs = monotonic_ns();
      m_bDeviceRunning = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
