/*
 * Checks the library's state rules: which calls need Init, which are refused after it, how streams
 * get channels, and the error codes that refusals leave. The fixture has already called Init, so a
 * test that wants the library closed calls Close first.
 */
#include "fsound_fixture.h"

namespace {

class FsoundLibraryTest : public FsoundTest {};

TEST_F(FsoundLibraryTest, InitTwiceFailsUntilClosed) {
  EXPECT_EQ(fs.Init(44100, 32, 0), 0);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_AFTER_INIT);
  fs.Close();
  EXPECT_EQ(fs.Init(44100, 32, 0), 1);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_NONE);
  FSOUND_STREAM* s = fs.open_memory(sine());
  ASSERT_NE(s, nullptr);
  // Closes with a stream still open, then closes again with nothing initialised; neither may keep
  // the next Init from working.
  fs.Close();
  fs.Close();
  EXPECT_EQ(fs.Init(44100, 32, 0), 1);
}

TEST_F(FsoundLibraryTest, CallsBeforeInitFail) {
  fs.Close();
  EXPECT_EQ(fs.open_memory(sine()), nullptr);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_NOT_INITIALIZED);
  EXPECT_EQ(fs.SetPan(0, 128), 0);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_NOT_INITIALIZED);
}

TEST_F(FsoundLibraryTest, SetupCallsOnlyBeforeInit) {
  EXPECT_EQ(fs.SetOutput(FSOUND_OUTPUT_PLAYER), 0);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_AFTER_INIT);
  EXPECT_EQ(fs.SetBufferSize(200), 0);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_AFTER_INIT);
  fs.Close();
  EXPECT_EQ(fs.SetOutput(FSOUND_OUTPUT_PLAYER), 1);
  EXPECT_EQ(fs.SetBufferSize(200), 1);
  // The same call took 200 just before, so here the value is refused, not the moment.
  EXPECT_EQ(fs.SetBufferSize(0), 0);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
}

TEST_F(FsoundLibraryTest, InitRejectsBadArguments) {
  fs.Close();
  // Rate and channel count; one of the two is out of range in each row, so a failure points to
  // that argument. The Init after the loop shows that the refusals leave the library ready to
  // start.
  const int cases[][2] = {{0, 32}, {-44100, 32}, {10000000, 32}, {44100, 0}, {44100, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(fs.Init(c[0], c[1], 0), 0) << c[0] << ", " << c[1];
    EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
  }
  EXPECT_EQ(fs.Init(22050, 1, 0), 1);
}

TEST_F(FsoundLibraryTest, ChannelsAreHandedOutAndFreed) {
  FSOUND_STREAM* a = fs.open_memory(sine());
  FSOUND_STREAM* b = fs.open_memory(sine());
  FSOUND_STREAM* c = fs.open_memory(sine());
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(fs.Stream_Play(FSOUND_FREE, a), 0);
  EXPECT_EQ(fs.Stream_Play(FSOUND_FREE, b), 1);
  EXPECT_EQ(fs.Stream_Play(FSOUND_FREE, a), 0);  // already playing there
  // Stream a still holds channel 0, which is an allocation failure. Channel 32 does not exist when
  // Init asked for 32 (0 to 31), so that is a parameter error instead.
  EXPECT_EQ(fs.Stream_Play(0, c), -1);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_CHANNEL_ALLOC);
  EXPECT_EQ(fs.Stream_Play(32, c), -1);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(fs.Stream_Play(-2, c), -1);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
  // The stop frees channel 0, and FSOUND_FREE gives it to c although channel 2 is free as well.
  // Closing b frees channel 1 in the same way, and a can then ask for it by number.
  EXPECT_EQ(fs.Stream_Stop(a), 1);
  EXPECT_EQ(fs.Stream_Play(FSOUND_FREE, c), 0);
  EXPECT_EQ(fs.Stream_Close(b), 1);
  EXPECT_EQ(fs.Stream_Play(1, a), 1);
}

TEST_F(FsoundLibraryTest, AllChannelsTaken) {
  fs.Close();
  // With a single channel the second play finds none free.
  ASSERT_EQ(fs.Init(44100, 1, 0), 1);
  FSOUND_STREAM* a = fs.open_memory(sine());
  FSOUND_STREAM* b = fs.open_memory(sine());
  ASSERT_EQ(fs.Stream_Play(FSOUND_FREE, a), 0);
  EXPECT_EQ(fs.Stream_Play(FSOUND_FREE, b), -1);
  EXPECT_EQ(fs.GetError(), FSOUND_ERR_CHANNEL_ALLOC);
}

TEST_F(FsoundLibraryTest, PanChecksChannelAndValue) {
  FSOUND_STREAM* s = fs.open_memory(sine());
  int channel = fs.Stream_Play(FSOUND_FREE, s);
  ASSERT_EQ(channel, 0);
  EXPECT_EQ(fs.SetPan(channel, FSOUND_STEREOPAN), 1);
  EXPECT_EQ(fs.SetPan(channel, 0), 1);
  EXPECT_EQ(fs.SetPan(channel, 255), 1);
  // One step outside each limit: pan 256 is above the accepted 255, and channel 32 is one past the
  // last.
  const int bad[][2] = {{channel, 256}, {channel, -2}, {32, 128}, {-1, 128}};
  for (const auto& b : bad) {
    EXPECT_EQ(fs.SetPan(b[0], b[1]), 0) << b[0] << ", " << b[1];
    EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
  }
}

TEST_F(FsoundLibraryTest, UnknownStreamHandlesAreRefused) {
  FSOUND_STREAM* closed = fs.open_memory(sine());
  ASSERT_NE(closed, nullptr);
  ASSERT_EQ(fs.Stream_Close(closed), 1);
  int on_stack = 0;
  // The address of a local, where no stream was opened. The module has to recognise its own
  // handles rather than trust what the pointer leads to.
  FSOUND_STREAM* foreign = reinterpret_cast<FSOUND_STREAM*>(&on_stack);
  for (FSOUND_STREAM* s : {static_cast<FSOUND_STREAM*>(nullptr), closed, foreign}) {
    EXPECT_EQ(fs.Stream_GetTime(s), 0);
    EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
    EXPECT_EQ(fs.Stream_SetTime(s, 0), 0);
    EXPECT_EQ(fs.Stream_Play(FSOUND_FREE, s), -1);
    EXPECT_EQ(fs.Stream_Stop(s), 0);
    EXPECT_EQ(fs.Stream_Close(s), 0);
    EXPECT_EQ(fs.GetError(), FSOUND_ERR_INVALID_PARAM);
  }
}

}  // namespace
