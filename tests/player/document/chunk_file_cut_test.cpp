// The file reader walks a file's bytes in place: a file that another program
// cuts while it is read must fail the walk, never crash it or pass off the
// missing bytes as data.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/sdk/chunk_reader.h"
#include "tests/player/document/chunk_bytes.h"
#include "tests/player/document/reader_kinds.h"

namespace {

TEST(ChunkFileCut, AFileCutWhileItIsReadFailsTheWalk)
{
    // Forty chunks of 64 KiB (65,548 bytes with their headers).
    ChunkBytes doc;
    doc.signature();
    for (uint32_t k = 0; k < 40; ++k)
        doc.chunk(0x1000 + k, 1, ChunkBytes().raw(std::string(65536, char('a' + k % 26))));
    // The cut lies in the last page of chunk 9: its tail reads as zeros
    // with no fault, so only the file's size tells.
    const size_t cut = DOCUMENT_SIGNATURE_LENGTH + 10 * size_t(65548) - 20;
    for (bool whole_reads : {true, false}) {
        SCOPED_TRACE(whole_reads);
        OpenedReader opened(ReaderKind::File, doc.bytes());
        ASSERT_EQ(opened.open_result(), CHUNK_OK);
        ChunkFileReaderC& r = opened.reader();
        std::vector<uint8_t> body(65536);
        std::string failed;
        for (int k = 0; k < 40 && failed.empty(); ++k) {
            if (r.open_chunk() != CHUNK_OK) {
                failed = "open " + std::to_string(k);
                break;
            }
            // Cut while chunk 9 is open.
            if (k == 9)
                std::filesystem::resize_file(opened.path(), cut);
            if (whole_reads && r.read(body.data(), uint32_t(body.size())) != CHUNK_OK)
                failed = "read " + std::to_string(k);
            else if (r.close_chunk() != CHUNK_OK)
                failed = "close " + std::to_string(k);
        }
        // The chunk that lost its tail is not taken for a good one.
        EXPECT_EQ(failed, "close 9");
        EXPECT_EQ(r.get_error(), CHUNK_ERROR);
        // Nor does the walk go on past it.
        EXPECT_EQ(r.open_chunk(), CHUNK_ERROR);
    }
}

TEST(ChunkFileCut, AFileCutBetweenChunksFailsTheNextOne)
{
    ChunkBytes doc;
    doc.signature();
    for (uint32_t k = 0; k < 8; ++k)
        doc.chunk(0x1000 + k, 1, ChunkBytes().raw(std::string(65536, 'x')));
    OpenedReader opened(ReaderKind::File, doc.bytes());
    ASSERT_EQ(opened.open_result(), CHUNK_OK);
    ChunkFileReaderC& r = opened.reader();
    ASSERT_EQ(r.open_chunk(), CHUNK_OK);
    ASSERT_EQ(r.close_chunk(), CHUNK_OK);
    // Cut past the next chunk: its bytes are all there, but the file is not
    // the one that was opened.
    std::filesystem::resize_file(opened.path(), doc.size() - 100);
    EXPECT_EQ(r.open_chunk(), CHUNK_ERROR);
}

}  // namespace
