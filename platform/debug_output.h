#pragma once
// Debugger output. Text goes to standard error and, when a test has
// installed one, to a capture hook.
#include "platform/win_types.h"

void WINAPI OutputDebugStringA(LPCSTR text);

// Receives every text given to OutputDebugStringA, after it was written to
// standard error. `user` is handed back unchanged.
typedef void (*DuskDebugOutputHook)(const char* text, void* user);

// Installs `hook` in place of the one before; null removes it.
void dusk_set_debug_output_hook(DuskDebugOutputHook hook, void* user);
