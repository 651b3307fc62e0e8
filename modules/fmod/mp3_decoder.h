#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

struct mpg123_handle_struct;

// One MP3 stream decoded to interleaved signed 16-bit stereo at the stream's
// own rate. Not thread-safe: one thread at a time.
class Mp3DecoderC {
public:
  Mp3DecoderC() = default;
  ~Mp3DecoderC();
  Mp3DecoderC(const Mp3DecoderC&) = delete;
  Mp3DecoderC& operator=(const Mp3DecoderC&) = delete;

  // Both return an FSOUND_ERR_ code; on success rate and length are known.
  int open_memory(const unsigned char* data, size_t size);
  int open_file(const char* path);

  long get_rate() const { return m_iRate; }
  int64_t get_length_frames() const { return m_iLengthFrames; }

  bool seek(int64_t frame);
  // Frames decoded into out (room for frames * 2 samples); 0 at the end of
  // the stream or on a decoding error.
  size_t read(int16_t* out, size_t frames);

private:
  int create_handle();
  int probe();
  // Reader of the memory block, in the shape of read and lseek.
  static ssize_t read_block(void* self, void* out, size_t size);
  static off_t seek_block(void* self, off_t offset, int whence);

  mpg123_handle_struct* m_pHandle = nullptr;
  std::vector<unsigned char> m_aData;
  size_t m_uReadPos = 0;
  int m_iFd = -1;
  long m_iRate = 0;
  int64_t m_iLengthFrames = 0;
};
