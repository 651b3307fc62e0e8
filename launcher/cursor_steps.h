#pragma once
// The cursor around the show: hidden before it, shown again after it.

// ShowCursor(FALSE) until the display count is 0 or less, at most 101 calls.
void hide_cursor();
// ShowCursor(TRUE) until the display count is 0 or more, at most 101 calls.
void show_cursor();
