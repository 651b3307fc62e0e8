// Fuzz target: arbitrary bytes as the MP3 stream the sound stand-in opens
// from memory. The first byte picks where to seek; the stream is then
// decoded in pieces to its end. Aborts when a read claims more frames than
// it was given room for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "modules/fmod/mp3_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    Mp3DecoderC decoder;
    if (decoder.open_memory(data + 1, size - 1) != 0)
        return 0;
    const int64_t length = decoder.get_length_frames();
    if (length > 0)
        decoder.seek(length * data[0] / 256);
    std::vector<int16_t> pcm(2 * 1152 + 2, 0x5A5A);
    // A stream a megabyte long holds well under this many pieces.
    for (int piece = 0; piece < 100000; ++piece) {
        const size_t got = decoder.read(pcm.data(), 1152);
        if (got > 1152 || pcm[2 * 1152] != 0x5A5A || pcm[2 * 1152 + 1] != 0x5A5A) {
            std::fprintf(stderr, "fuzz_mp3_stream: a read went past its room\n");
            std::abort();
        }
        if (got == 0)
            break;
    }
    decoder.seek(0);
    return 0;
}
