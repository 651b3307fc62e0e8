/*
 * Reads a music file into a byte vector and checks both the content and the failure report. Two
 * tests use a real file name in a temporary working directory. The others pass a stdio stream
 * backed by callbacks over a string, where flags make a seek, a tell or a read go wrong at a
 * chosen step. On failure the tests expect the same text, exit code 10 and an empty block.
 */
#include "launcher/music_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher_files.h"
#include "tests/platform/temp_folder.h"

namespace {

// A stream whose seeks, tells and reads fail on request, standing in for a
// file that changes or breaks while it is read.
struct FaultyFile {
    std::string sBytes;
    long iReportedSize = -1;  // what a seek to the end reports, when not -1
    bool bFailSeekEnd = false;
    bool bFailTell = false;
    bool bFailSeekStart = false;
    size_t uReadLimit = size_t(-1);  // bytes given before reads return nothing
    long iPosition = 0;
    // Total bytes handed out over all reads, counted against uReadLimit.
    size_t uGiven = 0;
};

ssize_t faulty_read(void* cookie, char* buffer, size_t size)
{
    auto* f = static_cast<FaultyFile*>(cookie);
    // A position at or past the end leaves nothing to read, which stdio takes as end of file.
    size_t left = f->iPosition < long(f->sBytes.size()) ? f->sBytes.size() - size_t(f->iPosition) : 0;
    // Never more than the remaining allowance, so uGiven cannot pass uReadLimit and the
    // subtraction cannot wrap. With a limit of 1000, once 1000 bytes are given every later read
    // returns 0.
    size_t n = std::min({size, left, f->uReadLimit - f->uGiven});
    std::memcpy(buffer, f->sBytes.data() + f->iPosition, n);
    f->iPosition += long(n);
    f->uGiven += n;
    return ssize_t(n);
}

int faulty_seek(void* cookie, off64_t* offset, int whence)
{
    auto* f = static_cast<FaultyFile*>(cookie);
    if (whence == SEEK_END) {
        if (f->bFailSeekEnd)
            return errno = ESPIPE, -1;
        // The false size affects just the position reported; reads still go by the real string.
        f->iPosition = (f->iReportedSize >= 0 ? f->iReportedSize : long(f->sBytes.size())) + long(*offset);
    } else if (whence == SEEK_CUR) {
        // What ftell asks.
        if (f->bFailTell)
            return errno = EIO, -1;
        f->iPosition += long(*offset);
    } else {
        if (f->bFailSeekStart)
            return errno = EIO, -1;
        f->iPosition = long(*offset);
    }
    *offset = f->iPosition;
    return 0;
}

std::FILE* open_faulty(FaultyFile* file)
{
    // There is no write callback, and no close callback either: the FaultyFile stays with the
    // caller and must outlive the stream.
    cookie_io_functions_t io = {faulty_read, nullptr, faulty_seek, nullptr};
    return fopencookie(file, "rb", io);
}

TEST(MusicFile, ReadsTheWholeFile)
{
    TempFolder folder;
    CurrentDirectoryGuard restore;
    // The file name is relative, so the working directory decides which file is opened.
    std::filesystem::current_path(folder.path());
    std::string bytes(300000, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256
    // is 1. A block read twice or put in the wrong place would therefore show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    write_bytes("music.mp3", bytes);

    std::vector<unsigned char> block;
    LaunchFailure failure;
    ASSERT_TRUE(read_music_file(MUSIC_FILE_NAME, &block, &failure)) << failure.m_sText;
    EXPECT_EQ(std::string(block.begin(), block.end()), bytes);
}

TEST(MusicFile, AMissingFileIsLoadingMusicFailed)
{
    TempFolder folder;
    CurrentDirectoryGuard restore;
    std::filesystem::current_path(folder.path());
    // Starts with content, so the last check proves that a failure clears the block.
    std::vector<unsigned char> block = {1, 2, 3};
    LaunchFailure failure;
    EXPECT_FALSE(read_music_file(MUSIC_FILE_NAME, &block, &failure));
    EXPECT_EQ(failure.m_sText, "loading music failed.");
    EXPECT_EQ(failure.m_iExitCode, 10);
    EXPECT_TRUE(block.empty());
}

TEST(MusicFile, BrokenSeeksTellsAndShortReadsFail)
{
    // Each entry breaks one thing in an otherwise good stream of 20000 bytes. The shrunken file
    // reports 25000, so the read comes up 5000 short. The oversized one reports 3221225472, above
    // the int maximum of 2147483647.
    struct Case {
        const char* what;
        void (*spoil)(FaultyFile&);
    } cases[] = {
        {"seek to the end fails", [](FaultyFile& f) { f.bFailSeekEnd = true; }},
        {"tell fails", [](FaultyFile& f) { f.bFailTell = true; }},
        {"seek back fails", [](FaultyFile& f) { f.bFailSeekStart = true; }},
        {"file shrank", [](FaultyFile& f) { f.iReportedSize = long(f.sBytes.size()) + 5000; }},
        {"read stops early", [](FaultyFile& f) { f.uReadLimit = 1000; }},
        {"longer than an int", [](FaultyFile& f) { f.iReportedSize = 3L << 30; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyFile file;
        file.sBytes.assign(20000, 'm');
        c.spoil(file);
        std::FILE* stream = open_faulty(&file);
        ASSERT_NE(stream, nullptr);
        std::vector<unsigned char> block;
        LaunchFailure failure;
        EXPECT_FALSE(read_music_stream(stream, &block, &failure));
        EXPECT_EQ(failure.m_sText, "loading music failed.");
        EXPECT_EQ(failure.m_iExitCode, 10);
        EXPECT_TRUE(block.empty());
        // The stream is still open after a failed read, so closing it is up to the caller.
        std::fclose(stream);
    }
}

TEST(MusicFile, AnUnspoiledStreamReadsWhole)
{
    // The counterpart to the broken cases: with no fault set, the same callbacks deliver
    // everything, so those failures come from the faults and not from the fake stream.
    FaultyFile file;
    file.sBytes = "ID3 and then some frames";
    std::FILE* stream = open_faulty(&file);
    ASSERT_NE(stream, nullptr);
    std::vector<unsigned char> block;
    LaunchFailure failure;
    EXPECT_TRUE(read_music_stream(stream, &block, &failure));
    EXPECT_EQ(std::string(block.begin(), block.end()), file.sBytes);
    std::fclose(stream);
}

}  // namespace
