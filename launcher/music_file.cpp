/*
 * Reads a whole music file into a byte vector sized once from the measured length. read_music_file
 * opens and closes the file and leaves the reading to read_music_stream; failures in both go
 * through music_failed, which empties the block.
 */
#include "launcher/music_file.h"

#include <climits>

#include "platform/files.h"

namespace {

constexpr char kMusicFailed[] = "loading music failed.";

bool music_failed(std::vector<unsigned char>* block, LaunchFailure* failure)
{
    block->clear();
    return launch_failed(failure, EXIT_LOADING_FAILED, kMusicFailed);
}

}  // namespace

bool read_music_stream(std::FILE* file, std::vector<unsigned char>* block, LaunchFailure* failure)
{
    block->clear();
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return music_failed(block, failure);
    long length = std::ftell(file);
    // The player hands the length on as an int.
    if (length < 0 || length > INT_MAX || std::fseek(file, 0, SEEK_SET) != 0)
        return music_failed(block, failure);
    // A failed allocation is reported like a read error instead of escaping as an exception.
    try {
        block->resize(static_cast<size_t>(length));
    } catch (...) {
        return music_failed(block, failure);
    }
    // An empty file skips the read and succeeds with an empty block.
    if (length > 0 && std::fread(block->data(), 1, block->size(), file) != block->size())
        return music_failed(block, failure);
    return true;
}

bool read_music_file(const char* name, std::vector<unsigned char>* block, LaunchFailure* failure)
{
    block->clear();
    std::FILE* file = std::fopen(dusk_native_path(name).c_str(), "rb");
    if (!file)
        return music_failed(block, failure);
    bool read = read_music_stream(file, block, failure);
    std::fclose(file);
    return read;
}
