// One table of small documents, walked step by step through both readers:
// each step must give the same answer from the file and the memory reader.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/sdk/chunk_reader.h"
#include "tests/player/document/chunk_bytes.h"
#include "tests/player/document/reader_kinds.h"

namespace {

// The calls a step can make on the reader. The first five act on the document and answer with a
// result code; the others ask for a value and leave the position alone.
enum Op { OPEN, CLOSE, LEAVE, READ, STRING, ERROR, ID, VERSION, SIZE, DEPTH, POSITION };

// One call and its expected answer. Steps of a case share one reader, so each depends on the
// position and error left by those before it.
struct Step {
    Op op;
    uint32_t arg;     // byte count of READ, capacity of STRING
    // 64 bits wide, so that an unsigned value such as version 0xFFFFFFFF compares as itself and
    // not as -1.
    int64_t expect;   // result code, or the value asked for
    // Null means the bytes are not compared; "" means the result must be an empty text.
    const char* text = nullptr;  // bytes of READ / text of STRING, when checked
    // Zero means the length is taken with strlen, which would cut "\x07\0\0\0" to one byte; such
    // steps give 4 here.
    size_t text_size = 0;        // for texts holding zeros
};

// A document, the result expected from opening it, and the steps to take after that. Steps also
// run when the opening is meant to fail, to show what a reader with nothing open answers.
struct Case {
    const char* name;
    ChunkBytes bytes;
    int open;
    std::vector<Step> steps;
};

// Runs one step and returns its answer widened to 64 bits. Bytes or text that the step read go to
// got, which stays empty for the other calls.
int64_t apply(ChunkFileReaderC& r, const Step& s, std::string& got)
{
    got.clear();
    switch (s.op) {
    case OPEN: return r.open_chunk();
    case CLOSE: return r.close_chunk();
    case LEAVE: return r.leave_chunk();
    case READ: {
        // The filler differs from zero, so a reader that leaves the buffer alone can be told from
        // one that clears it.
        std::string buffer(s.arg, '\x7f');
        const int result = r.read(buffer.data(), s.arg);
        got = buffer;
        return result;
    }
    case STRING: {
        // One byte more than the capacity told to the reader; it must still hold the filler after
        // the call.
        std::vector<char> buffer(s.arg + 1, '\x7f');
        const int result = r.read_string(buffer.data(), s.arg);
        EXPECT_EQ(buffer[s.arg], '\x7f') << "wrote past the capacity";
        // Taken up to the first zero, so this counts on the reader ending the text even when it
        // fails.
        got = buffer.data();
        return result;
    }
    case ERROR: return r.get_error();
    case ID: return r.get_chunk_id();
    case VERSION: return r.get_chunk_version();
    case SIZE: return r.get_chunk_size();
    case DEPTH: return r.get_depth();
    case POSITION: return r.get_position();
    }
    return -1;
}

// The results are written as plain numbers. As the cases show, 0 is success, 1 the end of the
// chunk or data, 2 no chunk left to open, 3 nothing open to work on, 5 broken data and 6 a
// signature that does not match.
std::vector<Case> cases()
{
    std::vector<Case> c;
    // A: fields only. B: one child that ends where the data ends.
    c.push_back({"good, nested last chunk",
                 ChunkBytes()
                     .signature()
                     .chunk(0x1000, 0x10001, ChunkBytes().u32(7).text("ab"))
                     .chunk(0x2000, 0x10001, ChunkBytes().chunk(0x2100, 1, ChunkBytes().u32(9))),
                 0,
                 {{ID, 0, 0},
                  {OPEN, 0, 0},
                  {ID, 0, 0x1000},
                  {VERSION, 0, 0x10001},
                  {SIZE, 0, 8},
                  {DEPTH, 0, 1},
                  {READ, 4, 0, "\x07\0\0\0", 4},
                  {STRING, 16, 0, "ab"},
                  {OPEN, 0, 1},  // no children
                  {CLOSE, 0, 0},
                  {POSITION, 0, 34},
                  {OPEN, 0, 0},
                  {ID, 0, 0x2000},
                  {OPEN, 0, 0},
                  {ID, 0, 0x2100},
                  {DEPTH, 0, 2},
                  {READ, 4, 0, "\x09\0\0\0", 4},
                  // Closing the child reaches the end of the data: every
                  // later call answers 1.
                  {CLOSE, 0, 0},
                  {ERROR, 0, 1},
                  {OPEN, 0, 1},
                  {CLOSE, 0, 1},
                  {READ, 4, 1},
                  {STRING, 8, 1, ""},
                  {POSITION, 0, 62}}});
    // The chunks end at bytes 30 and 46, and 46 is the end of the data. The last close still
    // answers 0, but sets the lasting error to 1, so the open and leave after it answer 1.
    c.push_back({"good, flat, end of data after the last close",
                 ChunkBytes()
                     .signature()
                     .chunk(0x1000, 1, ChunkBytes().u32(1))
                     .chunk(0x3000, 2, ChunkBytes().u32(2)),
                 0,
                 {{OPEN, 0, 0},
                  {CLOSE, 0, 0},
                  {ERROR, 0, 0},
                  {OPEN, 0, 0},
                  {ID, 0, 0x3000},
                  {READ, 4, 0, "\x02\0\0\0", 4},
                  {CLOSE, 0, 0},
                  {ERROR, 0, 1},
                  {OPEN, 0, 1},
                  {LEAVE, 0, 1}}});
    // The children take bytes 26 to 45 and 46 to 65, and the parent ends at 66. The 1 from opening
    // past the last child can be asked for again and does not last: the parent still closes with 0
    // and the next chunk opens.
    c.push_back({"child loop ends with 1, close of the parent skips the rest",
                 ChunkBytes()
                     .signature()
                     .chunk(0x2000, 1,
                            ChunkBytes()
                                .chunk(0x10, 1, ChunkBytes().u32(5).u32(6))
                                .chunk(0x11, 1, ChunkBytes().text("unread")))
                     .chunk(0x4000, 1, ChunkBytes().text("next")),
                 0,
                 {{OPEN, 0, 0},
                  {OPEN, 0, 0},
                  {ID, 0, 0x10},
                  {READ, 4, 0, "\x05\0\0\0", 4},
                  {CLOSE, 0, 0},  // skips the unread field
                  {OPEN, 0, 0},
                  {ID, 0, 0x11},
                  {CLOSE, 0, 0},
                  {OPEN, 0, 1},
                  {OPEN, 0, 1},
                  {DEPTH, 0, 1},
                  {CLOSE, 0, 0},
                  {OPEN, 0, 0},
                  {ID, 0, 0x4000},
                  {STRING, 64, 0, "next"}}});
    // The body holds two headers with impossible sizes, 3 and 0xFFFFFFFF. They are not looked at
    // unless someone opens a child, so closing the outer chunk steps over its 24 bytes and the
    // walk goes on.
    c.push_back({"unknown id and version skipped whole, broken inside",
                 ChunkBytes()
                     .signature()
                     .chunk(0xDEADBEEF, 0xFFFFFFFF,
                            ChunkBytes().header(1, 1, 3).header(2, 2, 0xFFFFFFFF))
                     .chunk(0x1000, 0x10001, ChunkBytes().u32(0x01020304)),
                 0,
                 {{OPEN, 0, 0},
                  {ID, 0, 0xDEADBEEF},
                  {VERSION, 0, 0xFFFFFFFF},
                  {SIZE, 0, 24},
                  {CLOSE, 0, 0},
                  {OPEN, 0, 0},
                  {ID, 0, 0x1000},
                  {READ, 4, 0, "\x04\x03\x02\x01", 4}}});
    // A size of 12 is the header alone, the smallest valid size. Opening a child answers 1
    // although another header follows at byte 26, because that one lies outside this chunk.
    c.push_back({"empty chunk",
                 ChunkBytes()
                     .signature()
                     .header(0x1000, 1, 12)
                     .chunk(0x2000, 1, ChunkBytes().u32(3)),
                 0,
                 {{OPEN, 0, 0},
                  {SIZE, 0, 0},
                  {OPEN, 0, 1},
                  {CLOSE, 0, 0},
                  {OPEN, 0, 0},
                  {ID, 0, 0x2000}}});
    // With no chunk after the signature the open answers 2, not 1, and leaves no lasting error, so
    // it answers 2 again. Reading or closing needs an open chunk and gives 3.
    c.push_back({"signature only",
                 ChunkBytes().signature(),
                 0,
                 {{OPEN, 0, 2},
                  {ERROR, 0, 0},
                  {OPEN, 0, 2},
                  {READ, 4, 3},
                  {STRING, 8, 3, ""},
                  {CLOSE, 0, 3},
                  {LEAVE, 0, 3},
                  {DEPTH, 0, 0},
                  {ID, 0, 0},
                  {POSITION, 0, 14}}});
    // The chunk ends at byte 26 and three stray bytes follow. The failed open uses them up, which
    // moves the position to 29; the next open finds nothing left and answers 2.
    c.push_back({"short header at the end: 5 once, then end of data",
                 ChunkBytes().signature().chunk(0x1000, 1, ChunkBytes()).raw("\x01\x02\x03"),
                 0,
                 {{OPEN, 0, 0},
                  {CLOSE, 0, 0},
                  {ERROR, 0, 0},
                  {OPEN, 0, 5},
                  {ERROR, 0, 0},
                  {POSITION, 0, 29},
                  {OPEN, 0, 2}}});
    // The chunk would end at 14 + 30 = 44, but the data ends at 34. The header has been read, so
    // the position is 26, yet the chunk does not count as open and the depth stays 0. The 5 then
    // answers the later calls.
    c.push_back({"truncated: chunk longer than the data",
                 ChunkBytes().signature().header(0x1000, 1, 30).u32(1).u32(2),
                 0,
                 {{OPEN, 0, 5},
                  {ERROR, 0, 5},
                  {DEPTH, 0, 0},
                  {POSITION, 0, 26},
                  {OPEN, 0, 5},
                  {READ, 4, 5},
                  {CLOSE, 0, 5}}});
    // In 32 bits, 14 + 0xFFFFFFF8 would wrap to 6, which looks like an end inside the 30 bytes of
    // data. The end must be worked out without that overflow.
    c.push_back({"size far past the data does not wrap",
                 ChunkBytes().signature().header(0x1000, 1, 0xFFFFFFF8).u32(1),
                 0,
                 {{OPEN, 0, 5}, {ERROR, 0, 5}}});
    // A size of 0 puts the chunk's end at its own start, so a walk that jumped there would meet
    // the same header again. The error lasts, and the good chunk behind it is not reached.
    c.push_back({"zero size field",
                 ChunkBytes().signature().header(0x1000, 1, 0).chunk(0x2000, 1, ChunkBytes()),
                 0,
                 {{OPEN, 0, 5}, {ERROR, 0, 5}, {OPEN, 0, 5}, {DEPTH, 0, 0}}});
    // 11 is the largest size that is still too small; the "empty chunk" case shows that 12 is
    // accepted.
    c.push_back({"size below the header",
                 ChunkBytes().signature().header(0x1000, 1, 11).chunk(0x2000, 1, ChunkBytes()),
                 0,
                 {{OPEN, 0, 5}, {ERROR, 0, 5}}});
    // The child would end at 26 + 40 = 66, past its parent's end at 46 but before the end of the
    // data at 70. Checking against the data alone would let it through. The parent stays open at
    // depth 1, but can no longer be closed with success.
    c.push_back({"over-long child: ends past its parent, inside the data",
                 ChunkBytes()
                     .signature()
                     .chunk(0x2000, 1, ChunkBytes().header(0x10, 1, 40).u32(1).u32(2))
                     .chunk(0x3000, 1, ChunkBytes().u32(3).u32(4).u32(5)),
                 0,
                 {{OPEN, 0, 0},
                  {OPEN, 0, 5},
                  {ERROR, 0, 5},
                  {DEPTH, 0, 1},
                  {CLOSE, 0, 5},
                  {OPEN, 0, 5}}});
    // The parent ends at byte 44 and its child at 38, which leaves six bytes. A header read from
    // there would take its other six from the next chunk, so the open fails, and inside a parent
    // the error lasts.
    c.push_back({"child header crosses the parent's end",
                 ChunkBytes()
                     .signature()
                     .chunk(0x2000, 1, ChunkBytes().chunk(0x10, 1, ChunkBytes()).raw("abcdef"))
                     .chunk(0x3000, 1, ChunkBytes().u32(3).u32(4)),
                 0,
                 {{OPEN, 0, 0}, {OPEN, 0, 0}, {CLOSE, 0, 0}, {OPEN, 0, 5}, {ERROR, 0, 5}}});
    // Eight bytes from 26 would end at 34, four past the chunk's end at 30. The caller gets zeros
    // for the whole request, not the four bytes that are there, and the position does not move.
    c.push_back({"read past the chunk's end stops at the chunk",
                 ChunkBytes()
                     .signature()
                     .chunk(0x1000, 1, ChunkBytes().u32(1))
                     .chunk(0x2000, 1, ChunkBytes().u32(2)),
                 0,
                 {{OPEN, 0, 0},
                  {READ, 8, 5, "\0\0\0\0\0\0\0\0", 8},
                  {ERROR, 0, 5},
                  {POSITION, 0, 26},
                  {CLOSE, 0, 5},
                  {OPEN, 0, 5}}});
    // The capacity counts the terminator: 4 leaves room for "abc" and 1 for nothing but the zero.
    // The full stored length is skipped in both cases, so the numbers behind the texts, 0x55 and
    // 0x66, come out right.
    c.push_back({"strings: empty, cut to the buffer, reader stays in step",
                 ChunkBytes()
                     .signature()
                     .chunk(0x1000, 1,
                            ChunkBytes().text("").text("abcdefghij").u32(0x55).text("xyz").u32(0x66)),
                 0,
                 {{OPEN, 0, 0},
                  {STRING, 8, 0, ""},
                  {STRING, 4, 0, "abc"},
                  {READ, 4, 0, "\x55\0\0\0", 4},
                  {STRING, 1, 0, ""},
                  {READ, 4, 0, "\x66\0\0\0", 4},
                  {OPEN, 0, 1}}});
    // The count is used up before the check fails, so the position is 28 and not 26. The text
    // would end at 38, past the chunk's end at 31 though still inside the data.
    c.push_back({"string longer than its chunk",
                 ChunkBytes()
                     .signature()
                     .chunk(0x1000, 1, ChunkBytes().u16(10).raw("abc"))
                     .chunk(0x2000, 1, ChunkBytes().u32(0).u32(0)),
                 0,
                 {{OPEN, 0, 0}, {STRING, 64, 5, ""}, {ERROR, 0, 5}, {POSITION, 0, 28}}});
    // The body is one byte, half of a count. The next byte belongs to the following header and is
    // 0, so borrowing it would give a believable length of 5.
    c.push_back({"string length cut by the chunk's end",
                 ChunkBytes()
                     .signature()
                     .chunk(0x1000, 1, ChunkBytes().raw("\x05"))
                     .chunk(0x2000, 1, ChunkBytes().u32(0)),
                 0,
                 {{OPEN, 0, 0}, {STRING, 64, 5, ""}, {ERROR, 0, 5}}});
    // The ten bytes match the start of the signature but are four short of its length.
    c.push_back({"short block", ChunkBytes().raw("TARNO|VEST"), 6,
                 {{OPEN, 0, 3}, {READ, 4, 3}, {POSITION, 0, 0}}});
    // A refused opening leaves get_error() at 0, so a caller has to look at the result of the
    // opening itself.
    c.push_back({"empty block", ChunkBytes(), 6, {{OPEN, 0, 3}, {ERROR, 0, 0}}});
    // Only the last of the 14 bytes differs, which shows that the whole signature is compared. The
    // good chunk behind it stays out of reach.
    c.push_back({"wrong signature",
                 ChunkBytes().raw("TARNO|VESTRANX").chunk(0x1000, 1, ChunkBytes()),
                 6,
                 {{OPEN, 0, 3}, {CLOSE, 0, 3}}});
    return c;
}

TEST(ChunkReaders, EveryStepAnswersAlikeInBothReaders)
{
    for (const Case& c : cases()) {
        for (ReaderKind kind : kBothReaders) {
            SCOPED_TRACE(std::string(c.name) + " / " + kind_name(kind));
            OpenedReader opened(kind, c.bytes.bytes());
            // Stops the whole test on a mismatch, as the steps would mean nothing; a wrong step
            // below is reported and the walk goes on.
            ASSERT_EQ(opened.open_result(), c.open);
            ChunkFileReaderC& r = opened.reader();
            for (size_t i = 0; i < c.steps.size(); ++i) {
                const Step& s = c.steps[i];
                std::string got;
                const int64_t result = apply(r, s, got);
                EXPECT_EQ(result, s.expect) << "step " << i;
                if (s.text) {
                    // An explicit size keeps the zeros inside a binary answer; otherwise the text
                    // ends at its first zero.
                    const std::string want(s.text, s.text_size ? s.text_size : std::strlen(s.text));
                    EXPECT_EQ(got, want) << "step " << i;
                }
            }
        }
    }
}

TEST(ChunkReaders, CloseForgetsTheDataAndAllowsReopening)
{
    const ChunkBytes doc = ChunkBytes().signature().chunk(0x1000, 1, ChunkBytes().u32(1));
    for (ReaderKind kind : kBothReaders) {
        SCOPED_TRACE(kind_name(kind));
        OpenedReader opened(kind, doc.bytes());
        ChunkFileReaderC& r = opened.reader();
        ASSERT_EQ(r.open_chunk(), 0);
        // A read without a buffer fails with 5 although the four bytes are there. The reader now
        // has a failure and an open chunk for close() to clear.
        ASSERT_EQ(r.read(nullptr, 4), 5);
        EXPECT_EQ(r.close(), 0);
        EXPECT_EQ(r.get_error(), 0);
        EXPECT_EQ(r.get_depth(), 0);
        EXPECT_EQ(r.get_position(), 0u);
        // After close() the calls answer 3, for nothing open, and no longer the earlier 5.
        EXPECT_EQ(r.open_chunk(), 3);
        uint8_t byte = 0;
        EXPECT_EQ(r.read(&byte, 1), 3);
        int reopened = 0;
        if (kind == ReaderKind::File) {
            reopened = r.open(opened.path().c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
        } else {
            // The memory reader refuses open() with a path, so it is reopened through its own
            // type; kind tells which type the reference stands for.
            reopened = static_cast<MemChunkReaderC&>(r).open_memory(
                doc.bytes().data(), uint32_t(doc.size()), DOCUMENT_SIGNATURE,
                DOCUMENT_SIGNATURE_LENGTH);
        }
        ASSERT_EQ(reopened, 0);
        // Both ways of opening leave the position just behind the 14-byte signature.
        EXPECT_EQ(r.get_position(), 14u);
        EXPECT_EQ(r.open_chunk(), 0);
        EXPECT_EQ(r.get_chunk_id(), 0x1000u);
    }
}

TEST(ChunkReaders, OpeningWhileOpenIsRefused)
{
    const ChunkBytes doc = ChunkBytes().signature().chunk(0x1000, 1, ChunkBytes());
    OpenedReader file(ReaderKind::File, doc.bytes());
    ASSERT_EQ(file.open_result(), 0);
    // The second opening is refused with 3, and the document already open must stay usable, as the
    // open_chunk() below shows.
    EXPECT_EQ(file.reader().open(file.path().c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
              3);
    EXPECT_EQ(file.reader().open_chunk(), 0);

    MemChunkReaderC mem;
    ASSERT_EQ(mem.open_memory(doc.bytes().data(), uint32_t(doc.size()), DOCUMENT_SIGNATURE,
                              DOCUMENT_SIGNATURE_LENGTH),
              0);
    EXPECT_EQ(mem.open_memory(doc.bytes().data(), uint32_t(doc.size()), DOCUMENT_SIGNATURE,
                              DOCUMENT_SIGNATURE_LENGTH),
              3);
    EXPECT_EQ(mem.open_chunk(), 0);
}

TEST(ChunkFileReader, MissingFileGivesNothingOpen)
{
    ChunkFileReaderC r;
    const std::string path = ::testing::TempDir() + "dusk_no_such_document.dmo";
    // No file gives 3, unlike a file with the wrong signature, which gives 6.
    EXPECT_EQ(r.open(path.c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 3);
    EXPECT_EQ(r.open_chunk(), 3);
    EXPECT_EQ(r.get_size(), 0u);
}

TEST(MemChunkReader, NullDataOrAPathGiveNothingOpen)
{
    MemChunkReaderC r;
    EXPECT_EQ(r.open_memory(nullptr, 100, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 3);
    // This reader takes blocks only; a path is refused through the inherited call.
    EXPECT_EQ(r.open("whatever.dmo", DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), 3);
    EXPECT_EQ(r.open_chunk(), 3);
}

TEST(MemChunkReader, ReadsTheBlockInPlace)
{
    ChunkBytes doc = ChunkBytes().signature().chunk(0x1000, 1, ChunkBytes().u32(1));
    // A copy that can be changed, since bytes() gives const access. It must outlive the reader's
    // use of it.
    std::vector<uint8_t> block = doc.bytes();
    MemChunkReaderC r;
    ASSERT_EQ(r.open_memory(block.data(), uint32_t(block.size()), DOCUMENT_SIGNATURE,
                            DOCUMENT_SIGNATURE_LENGTH),
              0);
    EXPECT_EQ(r.get_size(), block.size());
    ASSERT_EQ(r.open_chunk(), 0);
    // Byte 26 is 14 for the signature plus 12 for the header. Seeing 0x42 instead of 1 proves that
    // neither opening step took a copy.
    block[26] = 0x42;  // the chunk's field, changed after opening
    uint32_t value = 0;
    ASSERT_EQ(r.read(&value, 4), 0);
    EXPECT_EQ(value, 0x42u);
}

// Neither list needs an open chunk: entries are added right after the signature has been accepted,
// and come back by index in the order they were added.
TEST(ChunkReaders, ErrorTextsAndFilePatchesAreKeptInOrder)
{
    for (ReaderKind kind : kBothReaders) {
        SCOPED_TRACE(kind_name(kind));
        OpenedReader opened(kind, ChunkBytes().signature().bytes());
        ChunkFileReaderC& r = opened.reader();
        char text[] = "- first";
        r.add_error(text);
        text[2] = 'X';  // the list holds its own copy
        r.add_error("- second");
        ASSERT_EQ(r.get_error_count(), 2);
        EXPECT_STREQ(r.get_error_text(0), "- first");
        EXPECT_STREQ(r.get_error_text(1), "- second");
        // An index equal to the count gives null, so a caller may loop until null.
        EXPECT_EQ(r.get_error_text(2), nullptr);

        int a = 0, b = 0;
        // The address itself is kept, not the value behind it, so the variable has to live as long
        // as someone may use the entry.
        r.add_file_patch(&a, 7);
        r.add_file_patch(&b, 0);
        ASSERT_EQ(r.get_file_patch_count(), 2);
        EXPECT_EQ(r.get_file_patch_address(0), &a);
        EXPECT_EQ(r.get_file_patch_index(0), 7);
        EXPECT_EQ(r.get_file_patch_address(1), &b);
        EXPECT_EQ(r.get_file_patch_index(1), 0);
        // Indexes on both sides of the range, -1 and 2 with two entries, give null.
        EXPECT_EQ(r.get_file_patch_address(-1), nullptr);
        EXPECT_EQ(r.get_file_patch_address(2), nullptr);
    }
}

}  // namespace
