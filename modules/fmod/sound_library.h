#pragma once

#include "modules/fmod/fsound_api.h"
#include "modules/fmod/output_choice.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class SoundStreamC;

// The state behind the twelve entries, one per process. Every operation takes
// the one lock, so calls from several threads are serialised; a stream
// argument is looked up among the open streams before it is used. Each
// operation records its error code for get_error.
class SoundLibraryC {
public:
  static SoundLibraryC& instance();
  ~SoundLibraryC();

  bool init(int mix_rate, int max_channels, unsigned int flags);
  void close();
  int get_error() const { return m_iError.load(); }
  bool set_output(int output_type);
  bool set_buffer_size(int ms);
  bool set_pan(int channel, int pan);
  FSOUND_STREAM* open_stream(const char* name_or_data, unsigned int mode, int offset, int length);
  bool close_stream(FSOUND_STREAM* stream);
  int play_stream(int channel, FSOUND_STREAM* stream);
  bool stop_stream(FSOUND_STREAM* stream);
  bool set_stream_time(FSOUND_STREAM* stream, int ms);
  int get_stream_time(FSOUND_STREAM* stream);

  void set_error(int code) { m_iError.store(code); }

private:
  SoundLibraryC() = default;
  void close_locked();
  // The open stream or null with the error set.
  SoundStreamC* find_locked(FSOUND_STREAM* stream);
  void release_channel_locked(SoundStreamC* stream);

  std::mutex m_oLock;
  std::atomic<int> m_iError{FSOUND_ERR_NONE};
  bool m_bInitialized = false;
  bool m_bUsedAlsa = false;
  OutputChoiceC m_oOutput;
  std::vector<std::unique_ptr<SoundStreamC>> m_aStreams;
  std::vector<SoundStreamC*> m_aChannels;
};
