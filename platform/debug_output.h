#pragma once
// Debugger output. Where the program would have a debugger attached, nobody
// reads this text on a terminal: it goes to a capture hook when a test has
// installed one, and to standard error only with DUSK_DEBUG_OUTPUT=1 in the
// environment. What a user must see (message boxes' lines) does not come
// through here.
#include "platform/win_types.h"

void WINAPI OutputDebugStringA(LPCSTR text);

// Receives every text given to OutputDebugStringA. `user` is handed back
// unchanged.
typedef void (*DuskDebugOutputHook)(const char* text, void* user);

// Installs `hook` in place of the one before; null removes it.
void dusk_set_debug_output_hook(DuskDebugOutputHook hook, void* user);
