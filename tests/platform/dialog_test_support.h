#pragma once
// Shared by the dialog tests: a modal dialog run on its own thread with a
// recording dialog procedure, real key and mouse events, and waiting with
// time limits (no test waits for ever).
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/dialogs.h"
#include "platform/kernel_handle.h"
#include "platform/message_queue.h"
#include "platform/perf_counter.h"
#include "platform/test_input.h"
#include "platform/threads.h"
#include "platform/window_enable.h"

namespace dialog_test {

struct Command {
    WORD id;
    WORD code;
    bool operator==(const Command&) const = default;
};

// What the recording procedure saw, and what it does.
struct Script {
    // Runs at WM_INITDIALOG before the procedure answers TRUE.
    std::function<void(HWND)> on_init;
    // Runs at the command that ends the dialog (IDOK, IDCANCEL), before
    // EndDialog, to look at the controls.
    std::function<void(HWND)> on_end;
    // A command of a control other than IDOK/IDCANCEL with code 0.
    std::function<void(HWND, WORD)> on_click;

    std::mutex mutex;
    std::vector<Command> commands;
    std::atomic<HWND> dialog{nullptr};

    std::vector<Command> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return commands;
    }
};

inline INT_PTR CALLBACK recording_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dlg, DWLP_USER, lparam);
        auto* s = reinterpret_cast<Script*>(lparam);
        if (s->on_init) {
            s->on_init(dlg);
        }
        s->dialog.store(dlg);
        return TRUE;
    }
    auto* s = reinterpret_cast<Script*>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (!s || message != WM_COMMAND) {
        return FALSE;
    }
    WORD id = LOWORD(wparam);
    WORD code = HIWORD(wparam);
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->commands.push_back({id, code});
    }
    if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
        if (s->on_end) {
            s->on_end(dlg);
        }
        EndDialog(dlg, id);
    } else if (code == BN_CLICKED && s->on_click) {
        s->on_click(dlg, id);
    }
    return TRUE;
}

// Generous: a loaded machine may take seconds to deliver a window's events.
inline bool wait_until(const std::function<bool()>& done, int ms = 30000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (static_cast<int>(GetTickCount() - start) > ms) {
            return false;
        }
        Sleep(2);
    }
    return true;
}

// A top-level window to own a dialog.
inline HWND make_owner_window() {
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DialogTestOwner";
        return RegisterClassA(&wc) != 0;
    }();
    return registered ? CreateWindowExA(0, "DialogTestOwner", "owner", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                        nullptr, nullptr)
                      : nullptr;
}

// DialogBoxIndirectParamA (or DialogBoxParamA by name) on a thread of its
// own, with the recording procedure and the script as its parameter.
class ModalRun {
public:
    ModalRun(LPCDLGTEMPLATEA dialog, Script* script, bool with_owner = false)
        : m_pTemplate(dialog), m_pScript(script), m_bWithOwner(with_owner) {
        start();
    }
    ModalRun(LPCSTR name, Script* script) : m_pName(name), m_pScript(script) { start(); }
    ~ModalRun() {
        if (!m_hThread) {
            return;
        }
        // Never leave a dialog behind: ask its loop to end.
        if (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT) {
            PostThreadMessageA(m_uThreadId, WM_QUIT, 0, 0);
            WaitForSingleObject(m_hThread, 5000);
        }
        CloseHandle(m_hThread);
    }
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

    // The dialog once its WM_INITDIALOG has run; null after 5 s.
    HWND dialog() {
        wait_until([this] { return m_pScript->dialog.load() != nullptr || ended(); });
        return m_pScript->dialog.load();
    }
    bool ended() { return WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0; }
    // The dialog's result; false when it has not ended in time. The other
    // readers below are valid once this has returned true.
    bool result(INT_PTR* out, DWORD ms = 5000) {
        if (!m_hThread || WaitForSingleObject(m_hThread, ms) != WAIT_OBJECT_0) {
            return false;
        }
        *out = m_iResult;
        return true;
    }
    DWORD thread_id() const { return m_uThreadId; }
    // Whether the thread's queue held WM_QUIT right after the dialog, and its code.
    bool quit_after() const { return m_bQuitAfter; }
    WPARAM quit_code_after() const { return m_uQuitCode; }
    HWND owner() const { return m_hOwner; }
    bool owner_enabled_after() const { return m_bOwnerEnabledAfter; }

private:
    void start() { m_hThread = CreateThread(nullptr, 0, &ModalRun::routine, this, 0, &m_uThreadId); }

    static DWORD WINAPI routine(LPVOID self_ptr) {
        auto* self = static_cast<ModalRun*>(self_ptr);
        if (self->m_bWithOwner) {
            self->m_hOwner = make_owner_window();
        }
        LPARAM param = reinterpret_cast<LPARAM>(self->m_pScript);
        self->m_iResult =
            self->m_pTemplate
                ? DialogBoxIndirectParamA(nullptr, self->m_pTemplate, self->m_hOwner, recording_proc, param)
                : DialogBoxParamA(nullptr, self->m_pName, self->m_hOwner, recording_proc, param);
        MSG m;
        if (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && m.message == WM_QUIT) {
            self->m_bQuitAfter = true;
            self->m_uQuitCode = m.wParam;
        }
        if (self->m_hOwner) {
            self->m_bOwnerEnabledAfter = IsWindowEnabled(self->m_hOwner) != FALSE;
        }
        return 0;
    }

    LPCDLGTEMPLATEA m_pTemplate = nullptr;
    LPCSTR m_pName = nullptr;
    Script* m_pScript;
    bool m_bWithOwner = false;
    HANDLE m_hThread = nullptr;
    DWORD m_uThreadId = 0;
    INT_PTR m_iResult = 0;
    bool m_bQuitAfter = false;
    WPARAM m_uQuitCode = 0;
    HWND m_hOwner = nullptr;
    bool m_bOwnerEnabledAfter = false;
};

// One step of a keyboard script: a key pressed and released, or Shift held
// around it.
struct Key {
    WORD vk;
    bool shift = false;
};

// The press must arrive; the release may find the window gone when the
// press ended the dialog.
inline bool press(HWND target, const Key& k) {
    if (k.shift && !platform::test_send_key(target, VK_SHIFT, true)) {
        return false;
    }
    if (!platform::test_send_key(target, k.vk, true)) {
        return false;
    }
    bool released = platform::test_send_key(target, k.vk, false);
    if (k.shift) {
        released = platform::test_send_key(target, VK_SHIFT, false) && released;
    }
    return released || !IsWindow(target);
}

inline bool press_all(HWND target, const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        if (!press(target, k)) {
            return false;
        }
    }
    return true;
}

// A left click at a point of the window's client area.
inline bool click(HWND target, int x, int y) {
    if (!platform::test_send_button(target, 1, x, y, true)) {
        return false;
    }
    return platform::test_send_button(target, 1, x, y, false) || !IsWindow(target);
}

inline bool click_centre(HWND target) {
    RECT r{};
    GetClientRect(target, &r);
    return click(target, r.right / 2, r.bottom / 2);
}

}  // namespace dialog_test
