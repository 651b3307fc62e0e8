#pragma once
// The capability test's hidden window with a current GL context.
#include "platform/win_types.h"
#include "platform/win_messages.h"

// The window class of the test window.
constexpr char TEST_WINDOW_CLASS[] = "OpenGL";

// Makes the window hidden, with a current GL context, and keeps its parts in
// launcher_state(). 1 on success; 0 after a box captioned "ERROR" saying
// which step failed (what was made is released again).
int create_test_window(int width, int height, const char* title, int color_bits);

// Releases what create_test_window made, in reverse; a step that fails shows
// a box captioned "SHUTDOWN ERROR" and the rest goes on.
void destroy_test_window();

LRESULT CALLBACK test_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
