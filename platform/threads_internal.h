#pragma once
// Internal to platform/: thread ids.
#include "platform/win_types.h"

namespace platform {

DWORD allocate_thread_id();
// The calling thread's id, given on first use (does not make a queue).
DWORD current_thread_id();
void set_current_thread_id(DWORD tid);

}  // namespace platform
