#include "modules/fmod/pcm_output.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace {

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

PcmOutputC::~PcmOutputC() {
  if (m_pPcm) {
    snd_pcm_drop(m_pPcm);
    snd_pcm_close(m_pPcm);
  }
}

bool PcmOutputC::open(const char* device, long rate, int buffer_ms) {
  // Opened non-blocking: a blocking open waits for a busy device to be freed.
  // A missing device is an expected case (the silent output takes over), so
  // ALSA's own complaints about it stay off standard error.
  snd_lib_error_set_handler(ignore_alsa_message);
  int err = snd_pcm_open(&m_pPcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  snd_lib_error_set_handler(nullptr);
  if (err < 0) {
    m_pPcm = nullptr;
    return false;
  }
  if (snd_pcm_nonblock(m_pPcm, 0) < 0 ||
      snd_pcm_set_params(m_pPcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                         static_cast<unsigned int>(rate), 1,
                         static_cast<unsigned int>(buffer_ms) * 1000u) < 0) {
    snd_pcm_close(m_pPcm);
    m_pPcm = nullptr;
    return false;
  }
  return true;
}

long PcmOutputC::write(const int16_t* frames, size_t count) {
  snd_pcm_sframes_t n = snd_pcm_writei(m_pPcm, frames, count);
  if (n >= 0) {
    return static_cast<long>(n);
  }
  if (n == -EAGAIN) {
    return 0;
  }
  int err = snd_pcm_recover(m_pPcm, static_cast<int>(n), 1);
  return err < 0 ? err : 0;
}

bool PcmOutputC::get_delay(long* frames) {
  snd_pcm_sframes_t d = 0;
  if (snd_pcm_delay(m_pPcm, &d) < 0) {
    return false;
  }
  *frames = static_cast<long>(d);
  return true;
}

bool PcmOutputC::is_running() {
  return snd_pcm_state(m_pPcm) == SND_PCM_STATE_RUNNING;
}

void PcmOutputC::start_if_prepared() {
  if (snd_pcm_state(m_pPcm) == SND_PCM_STATE_PREPARED) {
    snd_pcm_start(m_pPcm);
  }
}

void PcmOutputC::release_config() {
  snd_config_update_free_global();
}

void PcmOutputC::reset() {
  snd_pcm_drop(m_pPcm);
  snd_pcm_prepare(m_pPcm);
}
