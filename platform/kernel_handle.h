#pragma once
// Waitable handles (threads) and their closing.
#include "platform/win_types.h"

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF

// WAIT_OBJECT_0 once the object is signalled, WAIT_TIMEOUT after the time
// limit in milliseconds, WAIT_FAILED for a handle that is not waitable.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// FALSE for a handle that is not open.
BOOL CloseHandle(HANDLE hObject);
