#pragma once
// Internal to platform/: the process's one X connection.
#include <X11/Xlib.h>

namespace platform::x11 {

// Opened once on first use (with Xlib's thread support); null without a
// display. X errors are logged, never fatal.
Display* display();
// The connection if it has been opened, without opening it.
Display* display_if_open();
int screen();
Window root();
// The screen's default visual and its depth, for windows that never draw
// with GL (their controls draw with the same).
Visual* default_visual(int* depth);

Atom wm_protocols();
Atom wm_delete_window();

// Collects the X errors of the requests issued while it lives (by any
// thread) and keeps them off standard error; the destructor does not sync.
class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Syncs with the server and returns the first error code, 0 for none.
    int sync_and_check();

private:
    unsigned long m_uFirstSerial;
};

}  // namespace platform::x11
