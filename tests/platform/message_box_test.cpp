/*
 * Tests MessageBoxA in its two modes, chosen by the environment variable DUSK_NONINTERACTIVE. Set
 * to 1, the call prints a line to stderr and returns the default button at once. Set to 0, it
 * opens a box and blocks, so a second thread has to find the window by its caption and send the
 * keys. The line is printed in both modes, and the tests capture stderr around the call to compare
 * it.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/kernel_handle.h"
#include "platform/message_queue.h"
#include "platform/perf_counter.h"
#include "platform/test_input.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace {

TEST(MessageBoxNonInteractive, PrintsTheLineAndAnswersTheDefault) {
    setenv("DUSK_NONINTERACTIVE", "1", 1);
    struct Case {
        const char* caption;
        UINT type;
        int answer;
        const char* line;
    };
    // The default button gives the answer: MB_DEFBUTTON2 on Yes/No picks No. Retry/Cancel has no
    // third button, so MB_DEFBUTTON3 falls back to the first, Retry. A null caption is printed as
    // "Error".
    const Case cases[] = {
        {"Error!", MB_OK, IDOK, "Error!: Cannot change to requested fullscreen display mode.\n"},
        {"Fatal Error", MB_OK | MB_ICONEXCLAMATION, IDOK,
         "Fatal Error: Cannot change to requested fullscreen display mode.\n"},
        {"Q", MB_YESNO | MB_DEFBUTTON2, IDNO, "Q: Cannot change to requested fullscreen display mode.\n"},
        {"Q", MB_OKCANCEL, IDOK, "Q: Cannot change to requested fullscreen display mode.\n"},
        {"Q", MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY, "Q: Cannot change to requested fullscreen display mode.\n"},
        {nullptr, MB_OK, IDOK, "Error: Cannot change to requested fullscreen display mode.\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        DWORD start = GetTickCount();
        int answer = MessageBoxA(nullptr, "Cannot change to requested fullscreen display mode.", c.caption, c.type);
        // A box waiting for input would take longer than this second.
        EXPECT_LT(GetTickCount() - start, 1000u);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(answer, c.answer);
    }
}

// Runs boxes with the interaction switched on, answering them with keys
// from a second thread.
class MessageBoxInteractive : public ::testing::Test {
protected:
    void SetUp() override { setenv("DUSK_NONINTERACTIVE", "0", 1); }
    // Back to 1, so that a test run later in this process does not block on a box.
    void TearDown() override { setenv("DUSK_NONINTERACTIVE", "1", 1); }
};

// Shared with the second thread, which sets found. The main thread reads it after waiting for that
// thread, so no lock is needed.
struct Answerer {
    const char* caption;
    std::vector<WORD> keys;
    bool close = false;
    bool found = false;
};

DWORD WINAPI answer_box(LPVOID param) {
    auto* a = static_cast<Answerer*>(param);
    HWND box = nullptr;
    // The box may not exist yet, so the search is repeated up to 500 times with 10 ms between,
    // about 5 seconds.
    for (int i = 0; i < 500 && !box; ++i) {
        box = FindWindowA(platform::kMessageBoxClass, a->caption);
        if (!box) {
            Sleep(10);
        }
    }
    if (!box) {
        return 1;
    }
    a->found = true;
    if (a->close) {
        platform::test_send_close_request(box);
    }
    for (WORD k : a->keys) {
        platform::test_press_key(box, k);
    }
    return 0;
}

int box_answered_by(Answerer& a, const char* text, UINT type) {
    // Started before the box because MessageBoxA does not return until it is answered. The wait
    // afterwards keeps a alive for as long as the thread uses it.
    HANDLE h = CreateThread(nullptr, 0, answer_box, &a, 0, nullptr);
    int answer = MessageBoxA(nullptr, text, a.caption, type);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    return answer;
}

TEST_F(MessageBoxInteractive, KeysChooseTheButtons) {
    struct Case {
        UINT type;
        std::vector<WORD> keys;
        bool close;
        int answer;
    };
    // With OK alone, Esc and closing also answer OK. On Yes/No, Tab moves from Yes to No before
    // Enter is pressed.
    const Case cases[] = {
        {MB_OK, {VK_RETURN}, false, IDOK},
        {MB_OK, {VK_ESCAPE}, false, IDOK},
        {MB_OK, {}, true, IDOK},
        {MB_OKCANCEL, {VK_ESCAPE}, false, IDCANCEL},
        {MB_YESNO, {VK_TAB, VK_RETURN}, false, IDNO},
        // No Cancel: Esc does nothing, Enter then takes the default.
        {MB_YESNO, {VK_ESCAPE, VK_RETURN}, false, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_SPACE}, false, IDNO},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A caption of its own for each case keeps the search from finding a box of another case.
        std::string caption = "Box " + std::to_string(n++);
        Answerer a{caption.c_str(), c.keys, c.close, false};
        testing::internal::CaptureStderr();
        int answer = box_answered_by(a, "Could not find proper display settigs for fullscreen display.", c.type);
        std::string line = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(a.found) << caption;
        EXPECT_EQ(answer, c.answer) << caption;
        EXPECT_EQ(line, caption + ": Could not find proper display settigs for fullscreen display.\n");
        // The window must be gone by the time the call has returned.
        EXPECT_EQ(FindWindowA(platform::kMessageBoxClass, caption.c_str()), nullptr);
    }
}

TEST_F(MessageBoxInteractive, QuitEndsTheBoxAndReachesTheCallersLoop) {
    DWORD me = GetCurrentThreadId();
    HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            // Waits for the box so that the quit message arrives while the box's own loop is
            // running.
            while (!FindWindowA(platform::kMessageBoxClass, "Quit box")) {
                Sleep(10);
            }
            PostThreadMessageA(*static_cast<DWORD*>(p), WM_QUIT, 5, 0);
            return 0;
        },
        &me, 0, nullptr);
    testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, "text", "Quit box", MB_OKCANCEL);
    testing::internal::GetCapturedStderr();
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    // The quit ends the box with IDOK, although the box has a Cancel button.
    EXPECT_EQ(answer, IDOK);
    MSG m;
    // The box has to put the quit back in the queue after taking it, or the caller's loop would
    // not end. The exit code 5 must survive this.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 5u);
}

}  // namespace
