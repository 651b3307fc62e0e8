/*
 * Saves documents through the memory and file writers and checks them by reading them back, by
 * comparing exact bytes, or by the result of close(). One sample goes through either writer by way
 * of their common interface, and one function checks it from either reader. A writer expects
 * open(), then matching begin_chunk() and end_chunk() calls with the writes between them, then
 * close(). Mistakes on the way are remembered, so the result of close() tells whether the save is
 * good.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/document/file_chunk_writer.h"
#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"

namespace {

const std::string kLong255(255, 'x');
// The longest text a 16-bit count can hold.
const std::string kLong65535(65535, 'y');

// Nested chunks and strings of the edge lengths, written through any writer.
int save_sample(ChunkWriterI& w)
{
    // -1 is not one of the writer results these tests expect, so a failed opening stands out from
    // a failed close.
    if (w.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH) != 0)
        return -1;
    // The results of these calls are not looked at: a refused write makes close() fail, and that
    // is what is returned.
    w.begin_chunk(0x1000, 0x10001);
    const uint32_t value = 0xA1B2C3D4;
    w.write(&value, sizeof value);
    w.write_string("");
    w.write_string(kLong255.c_str());
    w.begin_chunk(0x1100, 3);
    w.write_string(kLong65535.c_str());
    w.end_chunk();
    w.begin_chunk(0x1200, 4);
    w.end_chunk();
    w.end_chunk();
    w.begin_chunk(0x2000, 1);
    w.end_chunk();
    return w.close();
}

// Must follow the order of save_sample() exactly. A failed ASSERT leaves only this function, not
// the test that called it.
void expect_sample(ChunkFileReaderC& r)
{
    // 65,535 characters and the terminator.
    std::vector<char> buffer(65536);
    ASSERT_EQ(r.open_chunk(), 0);
    EXPECT_EQ(r.get_chunk_id(), 0x1000u);
    EXPECT_EQ(r.get_chunk_version(), 0x10001u);
    uint32_t value = 0;
    EXPECT_EQ(r.read(&value, sizeof value), 0);
    EXPECT_EQ(value, 0xA1B2C3D4u);
    EXPECT_EQ(r.read_string(buffer.data(), buffer.size()), 0);
    EXPECT_STREQ(buffer.data(), "");
    EXPECT_EQ(r.read_string(buffer.data(), buffer.size()), 0);
    EXPECT_EQ(std::string(buffer.data()), kLong255);

    ASSERT_EQ(r.open_chunk(), 0);
    EXPECT_EQ(r.get_chunk_id(), 0x1100u);
    EXPECT_EQ(r.get_chunk_version(), 3u);
    // The two-byte count and the characters; no terminator is stored.
    EXPECT_EQ(r.get_chunk_size(), 2u + 65535u);
    EXPECT_EQ(r.read_string(buffer.data(), buffer.size()), 0);
    EXPECT_EQ(std::string(buffer.data()), kLong65535);
    EXPECT_EQ(r.open_chunk(), 1);
    EXPECT_EQ(r.close_chunk(), 0);

    ASSERT_EQ(r.open_chunk(), 0);
    EXPECT_EQ(r.get_chunk_id(), 0x1200u);
    EXPECT_EQ(r.get_chunk_size(), 0u);
    EXPECT_EQ(r.close_chunk(), 0);
    EXPECT_EQ(r.open_chunk(), 1);
    EXPECT_EQ(r.close_chunk(), 0);

    ASSERT_EQ(r.open_chunk(), 0);
    EXPECT_EQ(r.get_chunk_id(), 0x2000u);
    EXPECT_EQ(r.close_chunk(), 0);
    EXPECT_EQ(r.open_chunk(), 1);  // the end of the data
}

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string temp_path(const char* name) { return ::testing::TempDir() + "dusk_" + name; }

TEST(MemChunkWriter, RoundTripsNestedChunksAndStrings)
{
    MemChunkWriterC w;
    ASSERT_EQ(save_sample(w), 0);
    MemChunkReaderC r;
    // The reader works on the writer's own buffer, so w has to outlive r.
    ASSERT_EQ(r.open_memory(w.data(), uint32_t(w.size()), DOCUMENT_SIGNATURE,
                            DOCUMENT_SIGNATURE_LENGTH),
              0);
    expect_sample(r);
}

TEST(MemChunkWriter, HeaderSizeIsPatchedByEndChunk)
{
    MemChunkWriterC w;
    ASSERT_EQ(w.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
    w.begin_chunk(0x11223344, 0x55667788);
    ASSERT_EQ(w.write("abc", 3), 0);
    w.end_chunk();
    ASSERT_EQ(w.close(), 0);
    // The size is 12 + 3 = 15, known only once the chunk ends. Numbers are stored low byte first,
    // so 0x11223344 becomes 44 33 22 11.
    const std::vector<uint8_t> want = {
        'T',  'A',  'R',  'N',  'O',  '|',  'V',  'E',  'S',  'T',  'R', 'A', 'N', 'D',
        0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 15,   0,    0,   0,   'a', 'b', 'c'};
    EXPECT_EQ(w.bytes(), want);
}

TEST(MemChunkWriter, StringLongerThanACountIsRefusedAndNothingWritten)
{
    MemChunkWriterC w;
    ASSERT_EQ(w.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
    w.begin_chunk(1, 1);
    const size_t before = w.size();
    const std::string too_long(65536, 'z');
    // 65,536 would wrap to a count of 0. The size check below shows that not even the count was
    // written.
    EXPECT_EQ(w.write_string(too_long.c_str()), 5);
    EXPECT_EQ(w.size(), before);
    w.end_chunk();
    EXPECT_EQ(w.close(), 5);  // the save lost a field
}

TEST(MemChunkWriter, UnbalancedOrMisplacedWritesFailTheClose)
{
    {
        MemChunkWriterC w;
        ASSERT_EQ(w.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
        w.begin_chunk(1, 1);
        EXPECT_EQ(w.close(), 5);  // a chunk is still open
    }
    {
        MemChunkWriterC w;
        ASSERT_EQ(w.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
        // An end without a begin is remembered and fails the close, just like a chunk left open.
        w.end_chunk();
        EXPECT_EQ(w.close(), 5);
    }
    {
        MemChunkWriterC w;
        ASSERT_EQ(w.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
        // A write in the wrong place gives 3, not 5, and close() repeats that 3.
        EXPECT_EQ(w.write("a", 1), 3);  // outside any chunk, where no reader reads
        EXPECT_EQ(w.write_string("a"), 3);
        EXPECT_EQ(w.size(), size_t(DOCUMENT_SIGNATURE_LENGTH));
        EXPECT_EQ(w.close(), 3);
    }
    {
        MemChunkWriterC w;
        EXPECT_EQ(w.close(), 3);  // never opened
    }
}

TEST(FileChunkWriter, WritesTheSameBytesTheFileReaderReads)
{
    const std::string path = temp_path("file_writer_round_trip.dmo");
    FileChunkWriterC fw(path);
    ASSERT_EQ(save_sample(fw), 0);
    MemChunkWriterC mw;
    ASSERT_EQ(save_sample(mw), 0);
    // The memory writer serves as the reference, so both writers must agree byte for byte.
    EXPECT_EQ(file_bytes(path), mw.bytes());

    ChunkFileReaderC r;
    ASSERT_EQ(r.open(path.c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
    expect_sample(r);
    // Closed before the file is removed, as some systems do not delete a file that is in use.
    r.close();
    std::remove(path.c_str());
}

TEST(FileChunkWriter, FailedSaveLeavesTheOldDocument)
{
    const std::string path = temp_path("file_writer_keep.dmo");
    FileChunkWriterC first(path);
    ASSERT_EQ(save_sample(first), 0);
    const std::vector<uint8_t> before = file_bytes(path);

    FileChunkWriterC second(path);
    ASSERT_EQ(second.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
    second.begin_chunk(1, 1);
    // The open chunk makes this save fail, and the file must still hold the bytes of the first
    // one.
    EXPECT_EQ(second.close(), 5);
    EXPECT_EQ(file_bytes(path), before);
    std::remove(path.c_str());
}

TEST(FileChunkWriter, UnwritablePathGivesNothingOpen)
{
    FileChunkWriterC w(temp_path("no_such_folder/doc.dmo"));
    // Opening succeeds even though the folder does not exist; the failure shows at close(), so
    // that result must be checked.
    ASSERT_EQ(w.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
    w.begin_chunk(1, 1);
    w.end_chunk();
    EXPECT_EQ(w.close(), 3);
}

TEST(ChunkReaders, StringIntoStdStringIsCutToItsCapacity)
{
    MemChunkWriterC w;
    ASSERT_EQ(w.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 0);
    w.begin_chunk(1, 1);
    w.write_string(kLong255.c_str());
    w.write_string("after");
    w.end_chunk();
    ASSERT_EQ(w.close(), 0);
    MemChunkReaderC r;
    ASSERT_EQ(r.open_memory(w.data(), uint32_t(w.size()), DOCUMENT_SIGNATURE,
                            DOCUMENT_SIGNATURE_LENGTH),
              0);
    ASSERT_EQ(r.open_chunk(), 0);
    std::string text;
    // A capacity of 11 gives ten characters, as the terminator counts here too. The other 245 are
    // skipped, so the next read starts at "after".
    EXPECT_EQ(r.read_string(text, 11), 0);
    EXPECT_EQ(text, std::string(10, 'x'));
    EXPECT_EQ(r.read_string(text, 2048), 0);
    EXPECT_EQ(text, "after");
}

}  // namespace
