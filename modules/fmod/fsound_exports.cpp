// The module's only exported symbols: the twelve entries under their plain
// names (the binding's "_name@N" lookups are mapped to these). No exception
// leaves an entry; a failure is a result plus the FSOUND_GetError code.

#include "modules/fmod/fsound_api.h"
#include "modules/fmod/sound_library.h"

#include <new>
#include <type_traits>

// C linkage keeps the names unmangled so that a lookup by plain name finds them, and the attribute
// exports them even when the build hides symbols by default.
#define FSOUND_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs the call and returns its result, or `failed` if it throws, after recording
// FSOUND_ERR_MEMORY. Failures that the library reports by its result pass through unchanged, with
// the error code left to the library. Result is deduced from `failed` unless the caller names it.
template <typename Result, typename Call>
Result guarded(Result failed, Call call) {
  try {
    return call();
  } catch (...) {
    // Allocation and thread resources are all that can throw in here.
    SoundLibraryC::instance().set_error(FSOUND_ERR_MEMORY);
    return failed;
  }
}

// Every entry works on this one instance, so the settings, streams and error code are shared by
// all callers in the process.
SoundLibraryC& lib() {
  return SoundLibraryC::instance();
}

}  // namespace

FSOUND_EXPORT int FSOUND_Init(int mix_rate, int max_channels, unsigned int flags) {
  return guarded(0, [&] { return lib().init(mix_rate, max_channels, flags) ? 1 : 0; });
}

FSOUND_EXPORT void FSOUND_Close(void) {
  // guarded needs a value to return, so the lambda supplies a 0 that is then dropped; a caller can
  // learn of an exception only through FSOUND_GetError.
  guarded(0, [] {
    lib().close();
    return 0;
  });
}

FSOUND_EXPORT int FSOUND_GetError(void) {
  // Called outside guarded, so asking for the error code cannot itself replace it with
  // FSOUND_ERR_MEMORY.
  return lib().get_error();
}

FSOUND_EXPORT int FSOUND_SetOutput(int output_type) {
  return guarded(0, [&] { return lib().set_output(output_type) ? 1 : 0; });
}

FSOUND_EXPORT int FSOUND_SetBufferSize(int milliseconds) {
  return guarded(0, [&] { return lib().set_buffer_size(milliseconds) ? 1 : 0; });
}

FSOUND_EXPORT int FSOUND_SetPan(int channel, int pan) {
  return guarded(0, [&] { return lib().set_pan(channel, pan) ? 1 : 0; });
}

FSOUND_EXPORT FSOUND_STREAM* FSOUND_Stream_Open(const char* name_or_data, unsigned int mode,
                                                int offset, int length) {
  // The result type has to be named: from nullptr alone it would be deduced as std::nullptr_t,
  // which cannot hold a stream pointer.
  return guarded<FSOUND_STREAM*>(
      nullptr, [&] { return lib().open_stream(name_or_data, mode, offset, length); });
}

FSOUND_EXPORT int FSOUND_Stream_Close(FSOUND_STREAM* stream) {
  return guarded(0, [&] { return lib().close_stream(stream) ? 1 : 0; });
}

FSOUND_EXPORT int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
  // The library's number is handed on as it is, not reduced to 1 or 0, and an exception gives -1
  // where the other entries give 0 or null.
  return guarded(-1, [&] { return lib().play_stream(channel, stream); });
}

FSOUND_EXPORT int FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
  return guarded(0, [&] { return lib().stop_stream(stream) ? 1 : 0; });
}

FSOUND_EXPORT int FSOUND_Stream_SetTime(FSOUND_STREAM* stream, int milliseconds) {
  return guarded(0, [&] { return lib().set_stream_time(stream, milliseconds) ? 1 : 0; });
}

FSOUND_EXPORT int FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
  // An exception yields 0, which also reads as a time at the very start; FSOUND_GetError tells the
  // two apart.
  return guarded(0, [&] { return lib().get_stream_time(stream); });
}

// The entries must keep the types the binding calls them through.
static_assert(std::is_same_v<decltype(&FSOUND_Init), FSOUND_InitFn>);
// The binding finds the entries by name at run time, where no compiler can compare signatures.
// These checks turn a changed parameter or result type into a build error instead of a call with
// mismatched arguments. A new entry needs its own line here.
static_assert(std::is_same_v<decltype(&FSOUND_Close), FSOUND_CloseFn>);
static_assert(std::is_same_v<decltype(&FSOUND_GetError), FSOUND_GetErrorFn>);
static_assert(std::is_same_v<decltype(&FSOUND_SetOutput), FSOUND_SetOutputFn>);
static_assert(std::is_same_v<decltype(&FSOUND_SetBufferSize), FSOUND_SetBufferSizeFn>);
static_assert(std::is_same_v<decltype(&FSOUND_SetPan), FSOUND_SetPanFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Open), FSOUND_Stream_OpenFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Close), FSOUND_Stream_CloseFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Play), FSOUND_Stream_PlayFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Stop), FSOUND_Stream_StopFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_SetTime), FSOUND_Stream_SetTimeFn>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_GetTime), FSOUND_Stream_GetTimeFn>);
