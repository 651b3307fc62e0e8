/*
 * Keeps the open streams and the channel table behind one lock, and turns each request into calls
 * on a stream. A caller initialises first, opens a stream to get a handle, and plays it on a
 * channel; output settings are accepted only before initialisation. The stream list owns the
 * objects, while the channel table merely points at the ones that are playing. The methods ending
 * in _locked expect the caller to hold the lock already, since the mutex is not recursive.
 */
#include "modules/fmod/sound_library.h"

#include "modules/fmod/pcm_output.h"
#include "modules/fmod/sound_stream.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMinMixRate = 4000;
constexpr int kMaxMixRate = 192000;
constexpr int kMaxChannels = 1024;
constexpr int kMinBufferMs = 10;
constexpr int kMaxBufferMs = 2000;

// The handle is the stream's address under an opaque type. It serves as an identity to compare and
// is not dereferenced in that form.
FSOUND_STREAM* to_handle(SoundStreamC* stream) {
  return reinterpret_cast<FSOUND_STREAM*>(stream);
}

}  // namespace

SoundLibraryC& SoundLibraryC::instance() {
  // Destroyed when the module is unloaded, which stops any feeding thread
  // before its code goes away.
  static SoundLibraryC library;
  return library;
}

SoundLibraryC::~SoundLibraryC() {
  std::lock_guard<std::mutex> guard(m_oLock);
  close_locked();
}

bool SoundLibraryC::init(int mix_rate, int max_channels, unsigned int /*flags*/) {
  std::lock_guard<std::mutex> guard(m_oLock);
  if (m_bInitialized) {
    set_error(FSOUND_ERR_AFTER_INIT);
    return false;
  }
  // Streams play at their own rate; the mix rate is only checked.
  if (mix_rate < kMinMixRate || mix_rate > kMaxMixRate || max_channels < 1 ||
      max_channels > kMaxChannels) {
    set_error(FSOUND_ERR_INVALID_PARAM);
    return false;
  }
  mpg123_init();
  // DUSK_SOUND: "silent" forces the silent output, another value names the
  // ALSA device; unset means the default device.
  const char* choice = std::getenv("DUSK_SOUND");
  m_oOutput.m_bSilent = choice && std::strcmp(choice, "silent") == 0;
  // A set but empty variable also selects the default device.
  m_oOutput.m_sDevice = choice && *choice && !m_oOutput.m_bSilent ? choice : "default";
  // The table keeps this size until close; a null slot is a free channel.
  m_aChannels.assign(static_cast<size_t>(max_channels), nullptr);
  m_bInitialized = true;
  set_error(FSOUND_ERR_NONE);
  return true;
}

void SoundLibraryC::close() {
  std::lock_guard<std::mutex> guard(m_oLock);
  close_locked();
  set_error(FSOUND_ERR_NONE);
}

// Order matters: destroying the streams joins their threads and closes their devices, and only
// then may ALSA's cached configuration be freed. The channel pointers dangle for a moment but are
// cleared without being followed.
void SoundLibraryC::close_locked() {
  m_aStreams.clear();
  m_aChannels.clear();
  m_bInitialized = false;
  if (m_bUsedAlsa) {
    PcmOutputC::release_config();
    m_bUsedAlsa = false;
  }
}

bool SoundLibraryC::set_output(int /*output_type*/) {
  std::lock_guard<std::mutex> guard(m_oLock);
  if (m_bInitialized) {
    set_error(FSOUND_ERR_AFTER_INIT);
    return false;
  }
  set_error(FSOUND_ERR_NONE);
  return true;
}

bool SoundLibraryC::set_buffer_size(int ms) {
  std::lock_guard<std::mutex> guard(m_oLock);
  if (m_bInitialized) {
    set_error(FSOUND_ERR_AFTER_INIT);
    return false;
  }
  if (ms < kMinBufferMs || ms > kMaxBufferMs) {
    set_error(FSOUND_ERR_INVALID_PARAM);
    return false;
  }
  m_oOutput.m_iBufferMs = ms;
  set_error(FSOUND_ERR_NONE);
  return true;
}

bool SoundLibraryC::set_pan(int channel, int pan) {
  std::lock_guard<std::mutex> guard(m_oLock);
  if (!m_bInitialized) {
    set_error(FSOUND_ERR_NOT_INITIALIZED);
    return false;
  }
  if (channel < 0 || static_cast<size_t>(channel) >= m_aChannels.size() ||
      (pan != FSOUND_STEREOPAN && (pan < 0 || pan > 255))) {
    set_error(FSOUND_ERR_INVALID_PARAM);
    return false;
  }
  // A free channel accepts the call, but the value is not kept for a stream that starts there
  // later.
  if (m_aChannels[static_cast<size_t>(channel)]) {
    m_aChannels[static_cast<size_t>(channel)]->set_pan(pan);
  }
  set_error(FSOUND_ERR_NONE);
  return true;
}

SoundStreamC* SoundLibraryC::find_locked(FSOUND_STREAM* stream) {
  if (!m_bInitialized) {
    set_error(FSOUND_ERR_NOT_INITIALIZED);
    return nullptr;
  }
  // Compared as handles, so a stale or foreign pointer is never followed.
  for (const auto& s : m_aStreams) {
    if (to_handle(s.get()) == stream && stream) {
      return s.get();
    }
  }
  set_error(FSOUND_ERR_INVALID_PARAM);
  return nullptr;
}

// Clears both sides of the link, the table slot and the stream's own number, so they cannot
// disagree. A stream without a channel is left as it is.
void SoundLibraryC::release_channel_locked(SoundStreamC* stream) {
  if (stream->m_iChannel >= 0) {
    m_aChannels[static_cast<size_t>(stream->m_iChannel)] = nullptr;
    stream->m_iChannel = -1;
  }
}

FSOUND_STREAM* SoundLibraryC::open_stream(const char* name_or_data, unsigned int mode, int offset,
                                          int length) {
  std::lock_guard<std::mutex> guard(m_oLock);
  if (!m_bInitialized) {
    set_error(FSOUND_ERR_NOT_INITIALIZED);
    return nullptr;
  }
  if (!name_or_data || offset != 0) {
    set_error(FSOUND_ERR_INVALID_PARAM);
    return nullptr;
  }
  auto stream = std::make_unique<SoundStreamC>();
  int err = FSOUND_ERR_NONE;
  if (mode & FSOUND_LOADMEMORY) {
    // A negative length is a caller's mistake, whereas an empty block is reported as data that is
    // not MP3.
    if (length < 0) {
      err = FSOUND_ERR_INVALID_PARAM;
    } else if (length == 0) {
      err = FSOUND_ERR_FILE_FORMAT;
    } else {
      err = stream->get_decoder().open_memory(reinterpret_cast<const unsigned char*>(name_or_data),
                                              static_cast<size_t>(length));
    }
  } else {
    err = *name_or_data ? stream->get_decoder().open_file(name_or_data) : FSOUND_ERR_FILE_NOT_FOUND;
  }
  if (err != FSOUND_ERR_NONE) {
    set_error(err);
    return nullptr;
  }
  // Only a fully opened stream enters the list. Growing the list moves the unique_ptr, not the
  // object, so handles given out earlier stay valid.
  m_aStreams.push_back(std::move(stream));
  set_error(FSOUND_ERR_NONE);
  return to_handle(m_aStreams.back().get());
}

bool SoundLibraryC::close_stream(FSOUND_STREAM* stream) {
  std::lock_guard<std::mutex> guard(m_oLock);
  SoundStreamC* s = find_locked(stream);
  if (!s) {
    return false;
  }
  // The slot has to be emptied before the object is destroyed, or the table would keep a dangling
  // pointer.
  release_channel_locked(s);
  m_aStreams.erase(std::find_if(m_aStreams.begin(), m_aStreams.end(),
                                [s](const auto& p) { return p.get() == s; }));
  set_error(FSOUND_ERR_NONE);
  return true;
}

int SoundLibraryC::play_stream(int channel, FSOUND_STREAM* stream) {
  std::lock_guard<std::mutex> guard(m_oLock);
  SoundStreamC* s = find_locked(stream);
  if (!s) {
    return -1;
  }
  // A stream that ran to its end still counts as playing until it is stopped, so a second play
  // returns its channel and does not restart it.
  if (s->is_playing()) {
    set_error(FSOUND_ERR_NONE);
    return s->m_iChannel;
  }
  if (channel < FSOUND_FREE || channel >= static_cast<int>(m_aChannels.size())) {
    set_error(FSOUND_ERR_INVALID_PARAM);
    return -1;
  }
  // Takes the lowest free slot: with channels 0 and 1 in use, the result is 2. A full table gives
  // -1, which the next check reports together with a requested channel that is occupied.
  if (channel == FSOUND_FREE) {
    auto it = std::find(m_aChannels.begin(), m_aChannels.end(), nullptr);
    channel = it == m_aChannels.end() ? -1 : static_cast<int>(it - m_aChannels.begin());
  }
  if (channel < 0 || m_aChannels[static_cast<size_t>(channel)]) {
    set_error(FSOUND_ERR_CHANNEL_ALLOC);
    return -1;
  }
  if (!m_oOutput.m_bSilent) {
    // Noted before the attempt, because even a failed open can make ALSA load the configuration
    // that close_locked frees.
    m_bUsedAlsa = true;
  }
  // Each playback starts with this pan, whatever was set during an earlier one.
  s->set_pan(FSOUND_STEREOPAN);
  s->play(m_oOutput);
  m_aChannels[static_cast<size_t>(channel)] = s;
  s->m_iChannel = channel;
  set_error(FSOUND_ERR_NONE);
  return channel;
}

bool SoundLibraryC::stop_stream(FSOUND_STREAM* stream) {
  std::lock_guard<std::mutex> guard(m_oLock);
  SoundStreamC* s = find_locked(stream);
  if (!s) {
    return false;
  }
  s->stop();
  release_channel_locked(s);
  set_error(FSOUND_ERR_NONE);
  return true;
}

bool SoundLibraryC::set_stream_time(FSOUND_STREAM* stream, int ms) {
  std::lock_guard<std::mutex> guard(m_oLock);
  SoundStreamC* s = find_locked(stream);
  if (!s) {
    return false;
  }
  if (ms < 0) {
    set_error(FSOUND_ERR_INVALID_PARAM);
    return false;
  }
  // A time past the end is not an error; the stream clamps it to its length.
  s->set_time_ms(ms);
  set_error(FSOUND_ERR_NONE);
  return true;
}

int SoundLibraryC::get_stream_time(FSOUND_STREAM* stream) {
  std::lock_guard<std::mutex> guard(m_oLock);
  SoundStreamC* s = find_locked(stream);
  if (!s) {
    return 0;
  }
  set_error(FSOUND_ERR_NONE);
  // The stream counts in 64 bits, so the result is capped to what an int holds.
  return static_cast<int>(std::min<int64_t>(s->get_time_ms(), INT_MAX));
}
