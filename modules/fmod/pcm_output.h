#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _snd_pcm snd_pcm_t;

// An ALSA playback device taking interleaved signed 16-bit stereo frames.
class PcmOutputC {
public:
  PcmOutputC() = default;
  ~PcmOutputC();
  PcmOutputC(const PcmOutputC&) = delete;
  PcmOutputC& operator=(const PcmOutputC&) = delete;

  // False when the device does not open or takes no such format; never waits
  // for a device another program holds.
  bool open(const char* device, long rate, int buffer_ms);

  // Frames taken (blocks while the device buffer is full); an underrun is
  // recovered and counts as 0 frames; a negative result is a dead device.
  long write(const int16_t* frames, size_t count);
  // Frames written but not yet heard; false when the device cannot tell.
  bool get_delay(long* frames);
  bool is_running();
  // A stream shorter than the start threshold never starts by itself.
  void start_if_prepared();
  // Discards what is queued and makes the device ready for new frames.
  void reset();

  // Frees ALSA's cached configuration once no device is open.
  static void release_config();

private:
  snd_pcm_t* m_pPcm = nullptr;
};
