#pragma once
// The export switches: embedded files written next to the executable.
// `program_path` is the program's own path (the launcher gives the
// executable's real one, where module lookup looks first); its drive and
// folder are where the files go. Existing files are
// overwritten. A missing resource, a path of MAX_PATH characters or more, or
// a file that cannot be written fails with "<resource name> failed to be
// exported." (exit code 1).
#include "launcher/launch_failure.h"

// "MP3"/name as "music.mp3".
bool export_music(const char* program_path, const char* resource_name, LaunchFailure* failure);
// "DMO"/name as "demo.dmo".
bool export_demo(const char* program_path, const char* resource_name, LaunchFailure* failure);
// "DLL"/name as a file of that name.
bool export_dll(const char* program_path, const char* resource_name, LaunchFailure* failure);

// "/ed": "fmod.dll", "aviplugin.dll", "blurplugin.dll", stopping at the first failure.
bool export_modules(const char* program_path, LaunchFailure* failure);
// "/em": "demo.dmo", then "music.mp3".
bool export_media(const char* program_path, LaunchFailure* failure);
