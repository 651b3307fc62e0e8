#pragma once
// The launcher's last word: a "Fatal Error" box, then the end of the process.
#include "launcher/launch_failure.h"

constexpr int EXIT_COMMAND_LINE = 1;
constexpr int EXIT_SETUP_DIALOG = 1;
constexpr int EXIT_PLAYER_START = 3;
constexpr int EXIT_CAPABILITIES = 0;

// Shows `text` (cut to 511 characters) captioned "Fatal Error" with an
// exclamation icon and OK, then ends the process with `exit_code` at once:
// other threads and their windows end with it. Never returns.
[[noreturn]] void fatal_error(const char* text, int exit_code);

// The same with what a launcher step reported.
[[noreturn]] void fatal_error(const LaunchFailure& failure);
