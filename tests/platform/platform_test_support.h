#pragma once
// Shared by the platform tests: a recording window class and waiting for
// messages with a time limit.
#include <functional>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/perf_counter.h"
#include "platform/window.h"

namespace platform_test {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// Every message a RecordingClass window gets, in order, for the thread.
inline std::vector<Seen>& seen() {
    thread_local std::vector<Seen> log;
    return log;
}

// Optional answer to a message; returns true when it answered.
using Hook = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline Hook& hook() {
    thread_local Hook h;
    return h;
}

inline LRESULT CALLBACK recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    seen().push_back({hwnd, message, wparam, lparam});
    LRESULT result = 0;
    if (hook() && hook()(hwnd, message, wparam, lparam, &result)) {
        return result;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Registers the class once per process.
inline const char* recording_class() {
    static bool done = [] {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = recording_proc;
        wc.cbWndExtra = 16;
        wc.lpszClassName = "PlatformTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    (void)done;
    return "PlatformTestWindow";
}

inline HWND make_window(DWORD style = WS_OVERLAPPEDWINDOW, int width = 160, int height = 120, HWND parent = nullptr,
                        DWORD ex_style = 0) {
    return CreateWindowExA(ex_style, recording_class(), "platform test", style, 10, 10, width, height, parent,
                           nullptr, nullptr, nullptr);
}

// Takes messages for `filter` (translating and dispatching each) until one
// satisfies `match` or `ms` milliseconds pass.
inline bool wait_for(HWND filter, const std::function<bool(const MSG&)>& match, MSG* out = nullptr, int ms = 3000) {
    DWORD start = GetTickCount();
    while (static_cast<int>(GetTickCount() - start) < ms) {
        MSG m;
        if (PeekMessageA(&m, filter, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            if (match(m)) {
                if (out) {
                    *out = m;
                }
                return true;
            }
        } else {
            Sleep(1);
        }
    }
    return false;
}

inline bool wait_for_message(HWND filter, UINT message, MSG* out = nullptr, int ms = 3000) {
    return wait_for(filter, [message](const MSG& m) { return m.message == message; }, out, ms);
}

// Runs the loop for a while, so that pending X events arrive.
inline void pump_for(int ms) {
    wait_for(nullptr, [](const MSG&) { return false; }, nullptr, ms);
}

inline size_t count_seen(HWND hwnd, UINT message) {
    size_t n = 0;
    for (const Seen& s : seen()) {
        if (s.hwnd == hwnd && s.message == message) {
            ++n;
        }
    }
    return n;
}

}  // namespace platform_test
