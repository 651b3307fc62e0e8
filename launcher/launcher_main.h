#pragma once
// The program's entry: switches, setup dialog, capability test, the player
// with its classes, sound, music and document, and the show.
#include "platform/win_types.h"

// argv[0] is the program's own path (the exports go next to it), then the
// command-line arguments. Returns the process exit code: 0 after an export,
// after "exit" in the setup dialog and after a normal run, -1 when the player
// could not run. Failures end the process through fatal_error.
int launcher_main(HINSTANCE instance, int argc, const char* const* argv);
