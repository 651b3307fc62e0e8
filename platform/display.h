#pragma once
// The X display the process's windows and boxes go to.
#include <string>

namespace platform {
// Empty while a display is open (opening it if need be); otherwise why there
// is none, naming the display that could not be opened.
std::string display_failure();
}  // namespace platform
