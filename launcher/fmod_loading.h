#pragma once
// The sound library, taken from the resource "DLL"/"fmod.dll" and mapped
// from memory, or (under "/sd" and "/sa") loaded from the file "fmod.dll",
// then bound. The module stays loaded until the process ends.
#include "launcher/fmod_binding.h"
#include "launcher/launch_failure.h"

// Fails with "fmod.dll failed to be loaded." when the module is missing or
// cannot be loaded, "fmod.dll failed to be initialized." when it lacks an
// entry the player calls (exit code 1 both; a refused module is released and
// the table emptied). `loaded`, when given, receives the bound module for a
// caller that releases it itself (free_module_memory, FreeLibrary).
bool load_fmod(bool from_file, FmodTable* table, LaunchFailure* failure, HMODULE* loaded = nullptr);
