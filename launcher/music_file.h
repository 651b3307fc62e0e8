#pragma once
// "/sm" and "/sa": the music read whole from a loose file.
#include <cstdio>
#include <vector>

#include "launcher/launch_failure.h"

constexpr char MUSIC_FILE_NAME[] = "music.mp3";
constexpr char DEMO_FILE_NAME[] = "demo.dmo";

// Reads the whole file `name` (a Win32 path) into *block. A file that cannot
// be opened, sought, measured or read in full fails with "loading music
// failed." (exit code 10) and leaves *block empty.
bool read_music_file(const char* name, std::vector<unsigned char>* block, LaunchFailure* failure);

// The same over an open file, from its start to its end; the file stays open.
bool read_music_stream(std::FILE* file, std::vector<unsigned char>* block, LaunchFailure* failure);
