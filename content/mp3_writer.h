#pragma once
#include <string>

#include "content/music_synth.h"

// Encodes the music as a constant-rate stereo MP3 file at `path` (written
// beside it first and moved into place when complete). Empty on success,
// else what failed.
std::string write_mp3(const MusicS& music, const std::string& path);
