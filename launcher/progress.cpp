/*
 * Shows loading progress in a dialog that lives on its own thread, so loading work never has to
 * pump that window's messages. The starting call records the thread's handle and id in
 * launcher_state(). Each load callback raises the counter kept there and posts a percentage to
 * that id, and the thread's loop moves the bar. Ending posts WM_QUIT and waits for the thread.
 */
#include "launcher/progress.h"

#include "launcher/dialog_resources.h"
#include "launcher/launcher_state.h"
#include "launcher/setup_dialog.h"
#include "platform/kernel_handle.h"
#include "platform/message_queue.h"
#include "platform/threads.h"

DWORD WINAPI progress_thread(LPVOID)
{
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_PROGRESS), nullptr, nullptr, 0);
    if (dialog) {
        SetWindowTextA(dialog, LAUNCHER_TITLE);
        ShowWindow(dialog, SW_SHOW);
    }
    MSG message{};
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; testing for more than 0 ends the loop
    // on both.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // A message posted to a thread has no window, so DispatchMessageA would deliver it
        // nowhere; it has to be handled here.
        if (message.message == WM_LOAD_PROGRESS) {
            if (dialog)
                SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETPOS, message.wParam, message.lParam);
        } else {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // The dialog goes with the thread.
    return static_cast<DWORD>(message.wParam);
}

bool start_progress_thread()
{
    LauncherState& state = launcher_state();
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, progress_thread, nullptr, 0, &id);
    if (!thread)
        return false;
    state.m_hProgressThread = thread;
    state.m_uProgressThreadId = id;
    return true;
}

void end_progress_thread()
{
    LauncherState& state = launcher_state();
    if (!state.m_hProgressThread)
        return;
    PostThreadMessageA(state.m_uProgressThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(state.m_hProgressThread, INFINITE);
    CloseHandle(state.m_hProgressThread);
    // The null handle turns a repeated call into a no-op.
    state.m_hProgressThread = nullptr;
}

// With the divisor 155, counter 1 gives 0.64 and so 0, 31 gives 20 and 155 gives 100. Nothing caps
// the result: a higher counter goes past 100.
int progress_percent(int counter) { return static_cast<int>(counter * 100.0 / PROGRESS_DIVISOR); }

void post_load_progress(float)
{
    LauncherState& state = launcher_state();
    ++state.m_iProgressCounter;
    PostThreadMessageA(state.m_uProgressThreadId, WM_LOAD_PROGRESS,
                       static_cast<WPARAM>(progress_percent(state.m_iProgressCounter)), 0);
}
