#pragma once
// The progress dialog (101) on a thread of its own while the show loads.
#include "platform/win_types.h"

// Thread message with the percentage in wParam.
constexpr UINT WM_LOAD_PROGRESS = 0x0400 + 1;

// The thread routine: dialog 101 modeless, then its message loop until
// WM_QUIT, whose wParam it returns.
DWORD WINAPI progress_thread(LPVOID parameter);

// Starts the thread and keeps its id and handle in launcher_state(); false
// when it cannot be made (the run goes on without it).
bool start_progress_thread();
// Posts WM_QUIT to the thread and waits for its end; nothing when none runs.
void end_progress_thread();

// The player's load-progress callback: one more call, its percentage posted
// to the progress thread. The value it is given is not used.
void post_load_progress(float fraction);

// counter × 100 / 155, truncated.
int progress_percent(int counter);
