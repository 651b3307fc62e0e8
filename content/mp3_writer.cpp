/*
 * Passes interleaved 16-bit stereo samples to LAME a block at a time and appends the bytes it
 * returns to a temporary file. That file takes the final name only after the last flush and the
 * close have succeeded, so a failed run leaves whatever already stood at the target path. The
 * encoder and the file sit in owning pointers, so an early return releases whatever was opened
 * before it.
 */
#include "content/mp3_writer.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr int FRAMES_PER_CALL = 8192;

}  // namespace

std::string write_mp3(const MusicS& music, const std::string& path)
{
    if (music.sample_rate <= 0 || music.samples.empty() || music.samples.size() % 2 != 0)
        return "no music to encode";
    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame)
        return "the encoder cannot start";
    lame_set_num_channels(lame.get(), 2);
    lame_set_in_samplerate(lame.get(), music.sample_rate);
    lame_set_out_samplerate(lame.get(), music.sample_rate);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_brate(lame.get(), 160);
    lame_set_VBR(lame.get(), vbr_off);
    // Fast and plenty for synthesised sound; no header frame to patch later.
    lame_set_quality(lame.get(), 7);
    lame_set_bWriteVbrTag(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0)
        return "the encoder refuses the settings";

    const std::string temporary = path + ".part";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
    if (!file)
        return "cannot create " + temporary;
    // The worst case the encoder documents: 1.25 × samples + 7200.
    std::vector<unsigned char> out(FRAMES_PER_CALL * 5 / 4 + 7200);
    const size_t frames = music.samples.size() / 2;
    bool ok = true;
    for (size_t done = 0; ok && done < frames; done += FRAMES_PER_CALL) {
        // The last block is usually short: 80 seconds at 44100 Hz are 3528000 frames, which makes
        // 430 full blocks and one of 5440.
        const int count = static_cast<int>(std::min<size_t>(FRAMES_PER_CALL, frames - done));
        // The encoder's buffer argument is not const, though it only reads it.
        short* pcm = const_cast<short*>(music.samples.data() + 2 * done);
        const int bytes =
            lame_encode_buffer_interleaved(lame.get(), pcm, count, out.data(), static_cast<int>(out.size()));
        // Zero bytes is a normal answer while the encoder is still gathering input, and writing
        // none of them counts as success; a negative count is an error and ends the loop.
        ok = bytes >= 0 &&
            std::fwrite(out.data(), 1, static_cast<size_t>(bytes), file.get()) == static_cast<size_t>(bytes);
    }
    if (ok) {
        const int bytes = lame_encode_flush(lame.get(), out.data(), static_cast<int>(out.size()));
        ok = bytes >= 0 &&
            std::fwrite(out.data(), 1, static_cast<size_t>(bytes), file.get()) == static_cast<size_t>(bytes);
    }
    // Releasing the pointer keeps the deleter from closing the file a second time. The close
    // stands first in the expression so that it runs even after an error, and its result counts
    // because buffered bytes may reach the disk only now.
    ok = std::fclose(file.release()) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return "cannot write " + path;
    }
    return "";
}
