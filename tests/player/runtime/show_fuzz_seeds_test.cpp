// The document fuzz targets start from the show document the build writes:
// each seed, framed as its target frames its input, is the whole show and
// walks chunk by chunk to the end of the data.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_reader.h"
#include "tests/player/runtime/fuzz_document_support.h"

namespace {

std::vector<uint8_t> bytes_of(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Top-level chunks up to the end; -1 when the walk fails before it.
int top_level_chunks(const std::vector<uint8_t>& document)
{
    MemChunkReaderC reader;
    if (reader.open_memory(document.data(), static_cast<uint32_t>(document.size()), DOCUMENT_SIGNATURE,
                           DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK)
        return -1;
    int chunks = 0;
    int result = CHUNK_OK;
    while ((result = reader.open_chunk()) == CHUNK_OK) {
        ++chunks;
        if (chunk_load_failed(reader.close_chunk()))
            return -1;
    }
    return result == CHUNK_END ? chunks : -1;
}

TEST(FuzzShowSeeds, EachSeedIsTheShowAsItsTargetReadsIt)
{
    const std::vector<uint8_t> show = bytes_of(DUSK_CONTENT_DEMO);
    ASSERT_GT(show.size(), size_t(DOCUMENT_SIGNATURE_LENGTH));
    const int show_chunks = top_level_chunks(show);
    ASSERT_GT(show_chunks, 1);
    const std::vector<uint8_t> signature(show.begin(), show.begin() + DOCUMENT_SIGNATURE_LENGTH);
    // The document targets put a device chunk of their own in front.
    const std::vector<uint8_t> device = fuzz_device_prefix(ClassIdC(1, 2), "device", {});
    for (const char* seed : {DUSK_SEED_READ_DOCUMENT, DUSK_SEED_SCENE_CLASSES}) {
        SCOPED_TRACE(seed);
        const std::vector<uint8_t> input = bytes_of(seed);
        std::vector<uint8_t> whole = signature;
        whole.insert(whole.end(), input.begin(), input.end());
        EXPECT_TRUE(whole == show);
        std::vector<uint8_t> framed = device;
        framed.insert(framed.end(), input.begin(), input.end());
        EXPECT_EQ(top_level_chunks(framed), show_chunks + 1);
    }
    // The chunk walker takes a first byte that is even as "the rest as it is".
    const std::vector<uint8_t> walked = bytes_of(DUSK_SEED_CHUNK_READERS);
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(walked[0] % 2, 0);
    EXPECT_TRUE(std::vector<uint8_t>(walked.begin() + 1, walked.end()) == show);
}

}  // namespace
