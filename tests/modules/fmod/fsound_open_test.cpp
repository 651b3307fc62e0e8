/*
 * Opens streams from files and from memory, sound and broken ones, and checks the handle, the
 * error code and the stream time. Files get their paths from the fixture, which remembers them and
 * clears them away after the test.
 */
#include "fsound_fixture.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FsoundOpenTest : public FsoundTest {
protected:
  std::string temp_path(const char* name) {
    // The process id keeps test runs in parallel from sharing files. The path is recorded before
    // anything exists there, so cleanup also covers a test that stops early.
    std::string path = ::testing::TempDir() + "fsound_" + std::to_string(getpid()) + "_" + name;
    m_aPaths.push_back(path);
    return path;
  }

  std::string write_file(const char* name, const std::string& bytes) {
    std::string path = temp_path(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  void TearDown() override {
    for (const auto& p : m_aPaths) {
      // Results are ignored, since a recorded path may be a file, a folder or nothing at all.
      std::remove(p.c_str());
      rmdir(p.c_str());
    }
    FsoundTest::TearDown();
  }

  std::vector<std::string> m_aPaths;
};

TEST_F(FsoundOpenTest, OpensMemoryBlockAtTimeZero) {
  ASSERT_FALSE(sine().empty());
  FSOUND_STREAM* s = fs.open_memory(sine());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_NONE);
  EXPECT_EQ(fs.Stream_GetTime(s), 0);
  EXPECT_EQ(fs.Stream_Close(s), 1);
}

TEST_F(FsoundOpenTest, OpensFileAndPlaysIt) {
  std::string path = write_file("music.mp3", sine());
  for (unsigned mode : {FSOUND_MODE_MUSIC_FILE, FSOUND_MODE_MUSIC_FILE_RETRY}) {
    FSOUND_STREAM* s = fs.Stream_Open(path.c_str(), mode, 0, 0);
    ASSERT_NE(s, nullptr) << mode << ": " << fs.GetError();
    // Seeks before the play, so the time should read about 1100 after the 100 ms sleep.
    ASSERT_EQ(fs.Stream_SetTime(s, 1000), 1);
    WallSpan play = timed([&] { EXPECT_GE(fs.Stream_Play(FSOUND_FREE, s), 0); });
    sleep_ms(100);
    expect_time_since(fs, s, 1000, play, 30);
    EXPECT_EQ(fs.Stream_Close(s), 1);
  }
}

TEST_F(FsoundOpenTest, BadFilesFailWithTheirCode) {
  std::string text = write_file("text.mp3", std::string(5000, 'x'));
  std::string empty = write_file("empty.mp3", "");
  std::string dir = temp_path("folder.mp3");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  std::string missing = temp_path("missing.mp3");
  // A path that leads to nothing is not found, a readable file without MP3 data has a bad format,
  // and a folder cannot be loaded. The path below the missing one checks that a missing parent
  // counts as not found too.
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {missing, FSOUND_ERR_FILE_NOT_FOUND},
      {missing + "/below.mp3", FSOUND_ERR_FILE_NOT_FOUND},
      {"", FSOUND_ERR_FILE_NOT_FOUND},
      {text, FSOUND_ERR_FILE_FORMAT},
      {empty, FSOUND_ERR_FILE_FORMAT},
      {dir, FSOUND_ERR_FILE_LOAD},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs.Stream_Open(c.path.c_str(), FSOUND_MODE_MUSIC_FILE, 0, 0), nullptr) << c.path;
    EXPECT_EQ(fs.GetError(), c.code) << c.path;
  }
}

TEST_F(FsoundOpenTest, FifoDoesNotHangTheOpen) {
  std::string fifo = temp_path("fifo.mp3");
  // Nobody writes to this FIFO, so a plain blocking open for reading would wait without end; that
  // the call returns is part of the check.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(fs.Stream_Open(fifo.c_str(), FSOUND_MODE_MUSIC_FILE, 0, 0), nullptr);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_FILE_LOAD);
}

TEST_F(FsoundOpenTest, CorruptOrEmptyBlocksFail) {
  // The fixed seed gives the same noise each run, so it cannot turn into a valid stream by chance
  // one day.
  std::mt19937 random(7);
  std::string noise(16384, '\0');
  for (char& c : noise) {
    c = static_cast<char>(random());
  }
  std::string text;
  // The phrase has 19 characters, so this stops after 422 rounds at 8018 bytes.
  while (text.size() < 8000) {
    text += "not a sound at all ";
  }
  const std::pair<const char*, std::string> cases[] = {
      {"zeros", std::string(8192, '\0')},
      {"text", text},
      {"noise", noise},
      {"first bytes of an mp3", sine().substr(0, 100)},
      {"one byte", sine().substr(0, 1)},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(fs.open_memory(bytes), nullptr) << name;
    EXPECT_EQ(fs.GetError(), FSOUND_ERR_FILE_FORMAT) << name;
  }
  // Length 0 counts as a bad format, whereas the negative length in the next test is a bad
  // parameter.
  EXPECT_EQ(fs.Stream_Open(sine().data(), FSOUND_MODE_MUSIC_MEMORY, 0, 0), nullptr);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_FILE_FORMAT);
}

TEST_F(FsoundOpenTest, BadArgumentsFail) {
  const char* data = sine().data();
  int size = static_cast<int>(sine().size());
  EXPECT_EQ(fs.Stream_Open(nullptr, FSOUND_MODE_MUSIC_MEMORY, 0, size), nullptr);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(fs.Stream_Open(nullptr, FSOUND_MODE_MUSIC_FILE, 0, 0), nullptr);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(fs.Stream_Open(data, FSOUND_MODE_MUSIC_MEMORY, 0, -1), nullptr);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
  // The range 16 to size lies inside the data, so it is the offset itself that is refused.
  EXPECT_EQ(fs.Stream_Open(data, FSOUND_MODE_MUSIC_MEMORY, 16, size - 16), nullptr);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
}

TEST_F(FsoundOpenTest, TruncatedStreamEndsEarly) {
  // At a constant bit rate half the bytes hold about half the time: 1250 of 2500 ms, accepted
  // between 1050 and 1450.
  FSOUND_STREAM* s = fs.open_memory(sine().substr(0, sine().size() / 2));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(fs.Stream_SetTime(s, kSineMs), 1);  // clamped to the shorter end
  int end = fs.Stream_GetTime(s);
  EXPECT_GT(end, kSineMs / 2 - 200);
  EXPECT_LT(end, kSineMs / 2 + 200);
}

}  // namespace
