// What a reader says when it stops: which chunk or read, and where it ends
// against what holds it, the same from the file and the memory reader.
// Each document is written byte by byte from the chunk layout: id, version,
// size (u32 each, the size counting the 12-byte header), then the data.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/sdk/chunk_reader.h"
#include "tests/player/document/chunk_bytes.h"
#include "tests/player/document/reader_kinds.h"

namespace {

// One document, the steps that walk it, and what the walk must leave behind. The result and the
// lasting error are kept apart because a step can fail without the reader staying failed.
struct FailureCase {
    const char* what;
    ChunkBytes bytes;
    // The loader's steps; returns the last result.
    std::function<int(ChunkFileReaderC&)> walk;
    int result;
    int sticky;  // get_error() afterwards
    const char* failure;
};

// The buffer is as large as the count, so a read that wrongly succeeds still stays inside it.
int read_bytes(ChunkFileReaderC& r, uint32_t count)
{
    std::vector<uint8_t> buffer(count);
    return r.read(buffer.data(), count);
}

// Offsets count from the start of the data: the signature takes bytes 0 to 13.
std::vector<FailureCase> failure_cases()
{
    const auto open_one = [](ChunkFileReaderC& r) { return r.open_chunk(); };
    const auto open_two = [](ChunkFileReaderC& r) {
        const int first = r.open_chunk();
        return first == CHUNK_OK ? r.open_chunk() : first;
    };
    std::vector<FailureCase> c;
    // The header ends at byte 26 and ten bytes follow, so the data ends at 36, while 14 + 40 asks
    // for 54.
    c.push_back({"a chunk cut by the end of the data",
                 ChunkBytes().signature().header(0x1000, 0x10001, 40).u32(1).u32(2).u16(3), open_one, CHUNK_ERROR,
                 CHUNK_ERROR, "chunk 0x1000 at byte 14 ends at byte 54, past the end of the data (byte 36)"});
    c.push_back({"a size below the header's",
                 ChunkBytes().signature().header(0x2000, 1, 5).u32(0), open_one, CHUNK_ERROR, CHUNK_ERROR,
                 "chunk 0x2000 at byte 14 gives a size of 5, less than its own header"});
    // The parent ends at 14 + 24 = 38 and the child at 26 + 30 = 56. The data ends at 54, so the
    // child passes that too; the text must name the parent, the nearer limit.
    c.push_back({"a child past its parent's end",
                 ChunkBytes().signature().header(0x2000, 1, 24).header(0x2100, 1, 30).u32(0).u32(0).u32(0).u32(0),
                 open_two, CHUNK_ERROR, CHUNK_ERROR,
                 "chunk 0x2100 at byte 26 ends at byte 56, past the end of chunk 0x2000 (byte 38)"});
    // The good chunk takes bytes 14 to 29, and six bytes remain where a header needs twelve. At
    // the top level this leaves get_error() at 0.
    c.push_back({"a header cut by the end of the data (consumed, not sticky)",
                 ChunkBytes().signature().chunk(0x4000, 1, ChunkBytes().u32(9)).u32(0x1000).u16(1),
                 [](ChunkFileReaderC& r) {
                     r.open_chunk();
                     r.close_chunk();
                     return r.open_chunk();
                 },
                 CHUNK_ERROR, 0, "a chunk header at byte 30 is cut by the end of the data (byte 36)"});
    // Six bytes are left here as well, but inside a parent, and now the error lasts. Parent and
    // data both end at byte 32; the text names the parent.
    c.push_back({"a header that crosses its parent's end",
                 ChunkBytes().signature().header(0x2000, 1, 18).u32(0x2100).u16(1), open_two, CHUNK_ERROR,
                 CHUNK_ERROR, "a chunk header at byte 26 is cut by the end of chunk 0x2000 (byte 32)"});
    // Bytes 30 to 33 exist, as the start of the next header, so it is the chunk's end that must
    // stop this read.
    c.push_back({"a read past the chunk's end",
                 ChunkBytes().signature().chunk(0x1000, 1, ChunkBytes().u32(7)).chunk(0x2000, 1, ChunkBytes()),
                 [](ChunkFileReaderC& r) {
                     r.open_chunk();
                     return read_bytes(r, 8);
                 },
                 CHUNK_ERROR, CHUNK_ERROR, "a read of 8 bytes at byte 26 runs past the end of chunk 0x1000 (byte 30)"});
    // The count at byte 26 is read first, so the offset reported is 28, where the characters
    // start; 28 + 10 = 38 lies past 30.
    c.push_back({"a text past the chunk's end",
                 ChunkBytes().signature().chunk(0x3000, 1, ChunkBytes().u16(10).raw("ab")),
                 [](ChunkFileReaderC& r) {
                     r.open_chunk();
                     char text[32];
                     return r.read_string(text, sizeof(text));
                 },
                 CHUNK_ERROR, CHUNK_ERROR, "a text of 10 bytes at byte 28 runs past the end of chunk 0x3000 (byte 30)"});
    // Five bytes from 26 end at 31, one too far. The later calls fail as well but must not replace
    // the text.
    c.push_back({"the first failure is kept",
                 ChunkBytes().signature().chunk(0x1000, 1, ChunkBytes().u32(7)),
                 [](ChunkFileReaderC& r) {
                     r.open_chunk();
                     read_bytes(r, 5);
                     read_bytes(r, 9);
                     return r.open_chunk();
                 },
                 CHUNK_ERROR, CHUNK_ERROR, "a read of 5 bytes at byte 26 runs past the end of chunk 0x1000 (byte 30)"});
    c.push_back({"a whole document says nothing",
                 ChunkBytes().signature().chunk(0x1000, 1, ChunkBytes().u32(7).text("ab")).chunk(0x2000, 1, ChunkBytes()),
                 [](ChunkFileReaderC& r) {
                     int result;
                     while ((result = r.open_chunk()) == CHUNK_OK) {
                         // The second chunk is empty, so this becomes a read of 0 bytes there,
                         // which must not count as a failure.
                         read_bytes(r, std::min<uint32_t>(4, r.get_chunk_size()));
                         r.close_chunk();
                     }
                     return result;
                 },
                 CHUNK_END, CHUNK_END, ""});
    return c;
}

TEST(ChunkReaderFailure, SaysWhichChunkAndWhereItStopsInBothReaders)
{
    for (const FailureCase& c : failure_cases()) {
        for (ReaderKind kind : kBothReaders) {
            SCOPED_TRACE(std::string(c.what) + " / " + kind_name(kind));
            OpenedReader opened(kind, c.bytes.bytes());
            ASSERT_EQ(opened.open_result(), CHUNK_OK);
            ChunkFileReaderC& r = opened.reader();
            EXPECT_EQ(r.get_failure(), "");
            // The walk has to run before the checks below, which look at the state it leaves in
            // the reader.
            EXPECT_EQ(c.walk(r), c.result);
            EXPECT_EQ(r.get_error(), c.sticky);
            EXPECT_EQ(r.get_failure(), c.failure);
            // A reader opened again starts without one.
            r.close();
            EXPECT_EQ(r.get_failure(), "");
        }
    }
}

}  // namespace
