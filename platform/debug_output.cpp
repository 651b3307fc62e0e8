#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_hookMutex;
DuskDebugOutputHook g_pHook = nullptr;
void* g_pHookUser = nullptr;

// Read at each call, so a test can switch it, as a user switches it per run.
bool to_standard_error()
{
    const char* v = std::getenv("DUSK_DEBUG_OUTPUT");
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace

void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    if (to_standard_error())
        std::fputs(text, stderr);
    DuskDebugOutputHook hook;
    void* user;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_pHook;
        user = g_pHookUser;
    }
    // Called outside the lock so a hook may itself write debug output.
    if (hook)
        hook(text, user);
}

void dusk_set_debug_output_hook(DuskDebugOutputHook hook, void* user)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_pHook = hook;
    g_pHookUser = user;
}
