/*
 * Decodes MP3 data through libmpg123, from a private copy of a memory block or from a file
 * descriptor. Both open calls build a handle with create_handle, attach the source and finish in
 * probe, where rate and length become known. Seeking and reading then work on that one handle and
 * count in stereo frames. A failed open returns its code at once and leaves what it acquired to
 * the destructor.
 */
#include "modules/fmod/mp3_decoder.h"

#include "modules/fmod/fsound_api.h"

#include <mpg123.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Read callback for mpg123. A request beyond the end is cut short: with 10 bytes left, asking for
// 16 gives 10 and the next call gives 0, which mpg123 takes as end of input.
ssize_t Mp3DecoderC::read_block(void* self, void* out, size_t size) {
  Mp3DecoderC* d = static_cast<Mp3DecoderC*>(self);
  size_t left = d->m_aData.size() - d->m_uReadPos;
  size_t n = size < left ? size : left;
  if (n > 0) {
    std::memcpy(out, d->m_aData.data() + d->m_uReadPos, n);
  }
  d->m_uReadPos += n;
  return static_cast<ssize_t>(n);
}

off_t Mp3DecoderC::seek_block(void* self, off_t offset, int whence) {
  Mp3DecoderC* d = static_cast<Mp3DecoderC*>(self);
  off_t size = static_cast<off_t>(d->m_aData.size());
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = static_cast<off_t>(d->m_uReadPos);
  } else if (whence == SEEK_END) {
    base = size;
  } else if (whence != SEEK_SET) {
    return -1;
  }
  // Checked before the sum is formed, and the end itself is allowed: with size 100 and base 40,
  // offsets from -40 to 60 pass.
  if (offset < -base || offset > size - base) {
    return -1;
  }
  d->m_uReadPos = static_cast<size_t>(base + offset);
  return base + offset;
}

Mp3DecoderC::~Mp3DecoderC() {
  // The handle goes before the descriptor it reads from. mpg123 does not close a descriptor given
  // to mpg123_open_fd, so that is done here.
  if (m_pHandle) {
    mpg123_delete(m_pHandle);
  }
  if (m_iFd >= 0) {
    close(m_iFd);
  }
}

int Mp3DecoderC::create_handle() {
  int err = MPG123_OK;
  m_pHandle = mpg123_new(nullptr, &err);
  if (!m_pHandle) {
    return err == MPG123_OUT_OF_MEM ? FSOUND_ERR_MEMORY : FSOUND_ERR_CODEC;
  }
  // One output format whatever the source: 16-bit stereo at its own rate.
  mpg123_param(m_pHandle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
  // Empties the handle's list of accepted formats, so only those added in the loop can come out.
  mpg123_format_none(m_pHandle);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) {
    mpg123_format(m_pHandle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  return FSOUND_ERR_NONE;
}

int Mp3DecoderC::open_memory(const unsigned char* data, size_t size) {
  try {
    // The copy lets the caller release its buffer after the call, while read_block keeps serving
    // from m_aData.
    m_aData.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    return FSOUND_ERR_MEMORY;
  }
  int err = create_handle();
  if (err != FSOUND_ERR_NONE) {
    return err;
  }
  if (mpg123_replace_reader_handle(m_pHandle, read_block, seek_block, nullptr) != MPG123_OK ||
      mpg123_open_handle(m_pHandle, this) != MPG123_OK) {
    return FSOUND_ERR_FILE_LOAD;
  }
  return probe();
}

int Mp3DecoderC::open_file(const char* path) {
  // Non-blocking so that a FIFO cannot hang the open; only regular files pass.
  m_iFd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (m_iFd < 0) {
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? FSOUND_ERR_FILE_NOT_FOUND
                                                                        : FSOUND_ERR_FILE_LOAD;
  }
  struct stat st;
  if (fstat(m_iFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return FSOUND_ERR_FILE_LOAD;
  }
  // The flag was needed for the open alone; reads go back to blocking mode.
  int flags = fcntl(m_iFd, F_GETFL);
  if (flags < 0 || fcntl(m_iFd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return FSOUND_ERR_FILE_LOAD;
  }
  int err = create_handle();
  if (err != FSOUND_ERR_NONE) {
    return err;
  }
  if (mpg123_open_fd(m_pHandle, m_iFd) != MPG123_OK) {
    return FSOUND_ERR_FILE_LOAD;
  }
  return probe();
}

int Mp3DecoderC::probe() {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  // Getting the format makes mpg123 parse up to the first frame, so data without MP3 frames is
  // rejected here.
  if (mpg123_getformat(m_pHandle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    return FSOUND_ERR_FILE_FORMAT;
  }
  // A full scan gives the exact length and accurate seeking.
  if (mpg123_scan(m_pHandle) != MPG123_OK) {
    return FSOUND_ERR_FILE_FORMAT;
  }
  off_t length = mpg123_length(m_pHandle);
  if (length <= 0) {
    return FSOUND_ERR_FILE_FORMAT;
  }
  m_iRate = rate;
  m_iLengthFrames = static_cast<int64_t>(length);
  return FSOUND_ERR_NONE;
}

bool Mp3DecoderC::seek(int64_t frame) {
  return m_pHandle && mpg123_seek(m_pHandle, static_cast<off_t>(frame), SEEK_SET) >= 0;
}

size_t Mp3DecoderC::read(int16_t* out, size_t frames) {
  if (!m_pHandle) {
    return 0;
  }
  // A format notice carries no samples; a few in a row mean a broken stream.
  for (int attempt = 0; attempt < 4; ++attempt) {
    size_t done = 0;
    // mpg123 counts bytes and a frame is 4 of them: 1024 frames ask for 4096 bytes, and 4096 bytes
    // done return 1024.
    int err = mpg123_read(m_pHandle, out, frames * 2 * sizeof(int16_t), &done);
    if (done > 0) {
      return done / (2 * sizeof(int16_t));
    }
    if (err != MPG123_OK && err != MPG123_NEW_FORMAT) {
      return 0;
    }
  }
  return 0;
}
