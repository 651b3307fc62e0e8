/*
 * Fills a buffer with 16-bit sine samples, encodes it with LAME at a constant bit rate and returns
 * the MP3 bytes. A failure in the encoder gives an empty string.
 */
#pragma once

// A real MP3 of a sine tone, encoded in the test.

#include <lame/lame.h>

#include <cmath>
#include <string>
#include <vector>

inline std::string make_sine_mp3(double seconds, int rate, int channels) {
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, 96);
  // Leaves out the info frame at the start, so a shortened copy does not carry a frame count that
  // no longer fits.
  lame_set_bWriteVbrTag(lame, 0);
  lame_set_quality(lame, 7);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return {};
  }
  int frames = static_cast<int>(seconds * rate);
  std::vector<short> pcm(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  for (int i = 0; i < frames; ++i) {
    short v = static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    for (int c = 0; c < channels; ++c) {
      pcm[static_cast<size_t>(i * channels + c)] = v;
    }
  }
  // LAME's worst case for one call is 1.25 * samples + 7200 bytes; the rest is room for the flush.
  // For 110250 frames this makes 161396 bytes.
  std::vector<unsigned char> out(static_cast<size_t>(1.25 * frames + 7200 + 16384));
  int size = channels == 1
                 ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(),
                                      static_cast<int>(out.size()))
                 : lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(),
                                                  static_cast<int>(out.size()));
  if (size >= 0) {
    // Writes the frames LAME still holds behind the first part; an error here turns the whole
    // result into an empty string.
    int tail = lame_encode_flush(lame, out.data() + size, static_cast<int>(out.size()) - size);
    size = tail >= 0 ? size + tail : -1;
  }
  lame_close(lame);
  return size > 0 ? std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(size))
                  : std::string();
}
