#include "platform/debug_output.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_hookMutex;
DuskDebugOutputHook g_pHook = nullptr;
void* g_pHookUser = nullptr;

}  // namespace

void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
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
