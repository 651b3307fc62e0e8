/*
 * Call load() first and check its result: it opens the library and fills the pointers that the
 * tests then call. The handle is the shared state, null both before a load and after unload(), and
 * the fixture looks at it to decide whether there is anything to close.
 */
#pragma once

// Loads the built "fmod.dll" and calls it through function pointers, the way
// the launcher's binding does.

#include "modules/fmod/fsound_api.h"

#include <dlfcn.h>
#include <string>

struct FsoundModule {
  void* handle = nullptr;
  // Holds either dlopen's message or the list of missing symbols, for the caller's failure output.
  std::string error;
  FSOUND_InitFn Init = nullptr;
  FSOUND_CloseFn Close = nullptr;
  FSOUND_GetErrorFn GetError = nullptr;
  FSOUND_SetOutputFn SetOutput = nullptr;
  FSOUND_SetBufferSizeFn SetBufferSize = nullptr;
  FSOUND_SetPanFn SetPan = nullptr;
  FSOUND_Stream_OpenFn Stream_Open = nullptr;
  FSOUND_Stream_CloseFn Stream_Close = nullptr;
  FSOUND_Stream_PlayFn Stream_Play = nullptr;
  FSOUND_Stream_StopFn Stream_Stop = nullptr;
  FSOUND_Stream_SetTimeFn Stream_SetTime = nullptr;
  FSOUND_Stream_GetTimeFn Stream_GetTime = nullptr;

  // Fn is deduced from the member passed in, so the cast takes the type declared for that pointer.
  template <typename Fn>
  bool bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn) {
      error += std::string("missing ") + name + "; ";
    }
    return fn != nullptr;
  }

  bool load() {
    handle = dlopen(FMOD_STANDIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      error = dlerror();
      return false;
    }
    // The &= does not short-circuit, so after one missing symbol the others are still looked up
    // and error names them together.
    bool ok = true;
    ok &= bind(Init, "FSOUND_Init");
    ok &= bind(Close, "FSOUND_Close");
    ok &= bind(GetError, "FSOUND_GetError");
    ok &= bind(SetOutput, "FSOUND_SetOutput");
    ok &= bind(SetBufferSize, "FSOUND_SetBufferSize");
    ok &= bind(SetPan, "FSOUND_SetPan");
    ok &= bind(Stream_Open, "FSOUND_Stream_Open");
    ok &= bind(Stream_Close, "FSOUND_Stream_Close");
    ok &= bind(Stream_Play, "FSOUND_Stream_Play");
    ok &= bind(Stream_Stop, "FSOUND_Stream_Stop");
    ok &= bind(Stream_SetTime, "FSOUND_Stream_SetTime");
    ok &= bind(Stream_GetTime, "FSOUND_Stream_GetTime");
    return ok;
  }

  void unload() {
    if (handle) {
      dlclose(handle);
      // Makes a second unload() do nothing. The function pointers keep their old addresses until
      // the next load().
      handle = nullptr;
    }
  }

  FSOUND_STREAM* open_memory(const std::string& bytes) const {
    return Stream_Open(bytes.data(), FSOUND_MODE_MUSIC_MEMORY, 0, static_cast<int>(bytes.size()));
  }
};
