#pragma once
// Test helpers: real X events sent to a window, arriving as a user's would
// (through the X server and the window's event translation). False when the
// window or the display is missing.
#include "platform/win_types.h"

namespace platform {

bool test_send_key(HWND hwnd, WORD vk, bool press);
// A press and a release.
bool test_press_key(HWND hwnd, WORD vk);
// The window manager's close request (WM_DELETE_WINDOW).
bool test_send_close_request(HWND hwnd);
// Button 1 left, 2 middle, 3 right, 4 and 5 the wheel; client coordinates.
bool test_send_button(HWND hwnd, int button, int x, int y, bool press);
bool test_send_motion(HWND hwnd, int x, int y);
// Resizes the X window behind the window's back, as a window manager would.
bool test_resize_x_window(HWND hwnd, int width, int height);
// Waits until every request so far has reached the server.
void test_sync_display();
// Whether the X server shows the window (mapped, with mapped parents).
bool test_x_window_viewable(HWND hwnd);
// The X window's size as the server has it.
bool test_x_window_size(HWND hwnd, int* width, int* height);

}  // namespace platform
