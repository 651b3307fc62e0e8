#pragma once
// Internal to platform/: X events into window messages.

namespace platform {

// Reads every X event that has arrived and puts its messages into the
// queues of the windows' threads. Does nothing before the display is open.
void pump_x11_events();
// The X connection's file descriptor, -1 while no display is open.
int x11_connection_fd();

}  // namespace platform
