/*
 * Exercises the Win32 window calls against an X display: creation, messages, input, painting,
 * child windows, threads and placement. Tests make windows whose procedure records what it
 * receives, then compare that record, the window's own answers and the state of the X window
 * behind it. The record and the hook that may answer a message in the procedure's place are shared
 * by the tests, so the fixture resets them. Input and X events arrive later than the call that
 * causes them, so tests pump messages or sync the display before they look.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/display_modes.h"
#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/system_metrics.h"
#include "platform/test_input.h"
#include "platform/threads.h"
#include "platform_test_support.h"

using namespace platform_test;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen().clear();
        hook() = nullptr;
    }
    void TearDown() override {
        // The list may hold nulls from failed creations and windows already gone, whether by the
        // test or with their parent; IsWindow passes over both.
        for (HWND h : m_aWindows) {
            if (IsWindow(h)) {
                DestroyWindow(h);
            }
        }
        hook() = nullptr;
        // Leave nothing queued for the next test.
        MSG m;
        // The windows have to be gone by now: PM_REMOVE does not take away a window's need to
        // paint, so an unpainted one would yield WM_PAINT for ever.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND make(DWORD style = WS_OVERLAPPEDWINDOW, int w = 160, int h = 120, HWND parent = nullptr, DWORD ex = 0) {
        HWND hwnd = make_window(style, w, h, parent, ex);
        m_aWindows.push_back(hwnd);
        return hwnd;
    }
    std::vector<HWND> m_aWindows;
};

std::vector<UINT> messages_of(HWND hwnd) {
    std::vector<UINT> out;
    for (const Seen& s : seen()) {
        if (s.hwnd == hwnd) {
            out.push_back(s.message);
        }
    }
    return out;
}

TEST_F(WindowTest, CreationSendsCreateThenSizeWithTheClientArea) {
    int marker = 0;
    LPVOID param_seen = nullptr;
    // Returning false lets the message go on to its normal handling; returning true, as other
    // tests do, makes the value written through the last argument the result.
    hook() = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (m == WM_CREATE) {
            param_seen = reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams;
        }
        return false;
    };
    HWND hwnd = CreateWindowExA(0, recording_class(), "t", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, &marker);
    m_aWindows.push_back(hwnd);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(param_seen, &marker);
    std::vector<UINT> m = messages_of(hwnd);
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m[0], static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(m[1], static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(m[2], static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(m[3], static_cast<UINT>(WM_MOVE));
    // The outer size less the sizing frame and the caption.
    RECT frame{0, 0, 0, 0};
    // An empty rectangle grows into the frame alone. Were it -4, -23, 4, 4, the client area would
    // be 300 - 8 = 292 by 200 - 27 = 173.
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    LONG cw = 300 - (frame.right - frame.left);
    LONG ch = 200 - (frame.bottom - frame.top);
    RECT client;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, cw);
    EXPECT_EQ(client.bottom, ch);
    // No other window exists yet, so index 2 in the shared record is the same WM_SIZE as m[2].
    EXPECT_EQ(seen()[2].lparam, MAKELPARAM(cw, ch));
    int xw = 0;
    int xh = 0;
    // The X window covers the client area only, without the Win32 frame.
    ASSERT_TRUE(platform::test_x_window_size(hwnd, &xw, &xh));
    EXPECT_EQ(xw, cw);
    EXPECT_EQ(xh, ch);
    // Hidden until shown.
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // X requests are carried out later than the call, so sync before asking the server.
    platform::test_sync_display();
    EXPECT_FALSE(platform::test_x_window_viewable(hwnd));
    // The result tells whether the window was visible before, not whether the call worked.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    platform::test_sync_display();
    EXPECT_TRUE(platform::test_x_window_viewable(hwnd));
}

TEST_F(WindowTest, CreateReturningMinusOneFailsTheCreation) {
    HWND failed = nullptr;
    hook() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_CREATE) {
            failed = h;
            *r = -1;
            return true;
        }
        return false;
    };
    // The caller gets only null, so the hook keeps the handle to look up the messages of the
    // failed window.
    EXPECT_EQ(make(), nullptr);
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(IsWindow(failed));
    std::vector<UINT> m = messages_of(failed);
    // Teardown follows at once: no WM_SIZE or WM_MOVE, but both destroy messages, so a procedure
    // can free what it set up in WM_NCCREATE.
    EXPECT_EQ(m, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, UnknownClassOrChildWithoutParentFails) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(make(WS_CHILD), nullptr);
}

TEST_F(WindowTest, ClassesAreCaseInsensitiveAndCannotGoWhileUsed) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = recording_proc;
    wc.lpszClassName = "CaseClass";
    ATOM atom = RegisterClassA(&wc);
    ASSERT_NE(atom, 0);
    wc.lpszClassName = "CASECLASS";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "caseclass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HWND by_atom = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(by_atom, nullptr);
    DestroyWindow(by_atom);
    // hwnd still uses the class. Once it is destroyed the class can go, and a second removal finds
    // nothing.
    EXPECT_FALSE(UnregisterClassA("CaseClass", nullptr));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassA("CaseClass", nullptr));
    EXPECT_FALSE(UnregisterClassA("CaseClass", nullptr));
}

TEST_F(WindowTest, WindowLongsKeepTheirValues) {
    HWND hwnd = make();
    ASSERT_NE(hwnd, nullptr);
    int object = 0;
    EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object)), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&object));
    // An 8-byte value at offset 8 fills bytes 8 to 15, the last of the 16; at offset 9 it would
    // need byte 16.
    EXPECT_EQ(SetWindowLongPtrA(hwnd, 8, 77), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, 8), 77);
    // Past the 16 extra bytes of the class: refused.
    EXPECT_EQ(SetWindowLongPtrA(hwnd, 9, 5), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, 9), 0);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION));
    EXPECT_EQ(GetWindowLongPtrA(nullptr, GWLP_USERDATA), 0);
}

TEST_F(WindowTest, EscapeKeyPressBecomesKeyDownAndCharacter27) {
    HWND hwnd = make();
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(platform::test_press_key(hwnd, VK_ESCAPE));
    MSG down;
    ASSERT_TRUE(wait_for_message(hwnd, WM_KEYDOWN, &down));
    EXPECT_EQ(down.wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(down.hwnd, hwnd);
    // Bit 30 is the previous key state; 0 means a fresh press and not a repeat.
    EXPECT_EQ((down.lParam >> 30) & 1, 0);
    // The character comes right after the key, before its release.
    MSG next;
    // The predicate takes any message, so something else between the key and its character would
    // fail the test.
    ASSERT_TRUE(wait_for(hwnd, [](const MSG&) { return true; }, &next));
    EXPECT_EQ(next.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(next.wParam, 27u);
    ASSERT_TRUE(wait_for_message(hwnd, WM_KEYUP, &next));
    EXPECT_EQ(next.wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(count_seen(hwnd, WM_CHAR), 1u);
}

TEST_F(WindowTest, LetterKeysGiveTheirVirtualKeyAndLowerCaseCharacter) {
    HWND hwnd = make();
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(platform::test_press_key(hwnd, 'G'));
    MSG m;
    ASSERT_TRUE(wait_for_message(hwnd, WM_KEYDOWN, &m));
    // Virtual keys of letters are the capital's code, with or without Shift; the character follows
    // the Shift state.
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('G'));
    ASSERT_TRUE(wait_for_message(hwnd, WM_CHAR, &m));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('g'));
}

TEST_F(WindowTest, CloseRequestBecomesWmCloseAndDefaultDestroys) {
    HWND hwnd = make();
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(platform::test_send_close_request(hwnd));
    ASSERT_TRUE(wait_for_message(hwnd, WM_CLOSE));
    // The wait has passed WM_CLOSE to the window procedure, whose default handling destroys the
    // window.
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(count_seen(hwnd, WM_DESTROY), 1u);
}

TEST_F(WindowTest, OutsideResizeBecomesWmSize) {
    HWND hwnd = make(WS_POPUP, 200, 100);
    ShowWindow(hwnd, SW_SHOW);
    // Lets the messages from showing the window go by, so that the WM_SIZE awaited below is that
    // of the resize.
    pump_for(50);
    ASSERT_TRUE(platform::test_resize_x_window(hwnd, 260, 90));
    MSG m;
    ASSERT_TRUE(wait_for_message(hwnd, WM_SIZE, &m));
    EXPECT_EQ(LOWORD(m.lParam), 260);
    EXPECT_EQ(HIWORD(m.lParam), 90);
    RECT r;
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right, 260);
    EXPECT_EQ(r.bottom, 90);
}

TEST_F(WindowTest, OwnResizeSendsSizeOnceAndNoEcho) {
    HWND hwnd = make(WS_POPUP, 200, 100);
    ShowWindow(hwnd, SW_SHOW);
    // Drops what creation and showing sent, so that the count and front() concern MoveWindow
    // alone.
    seen().clear();
    ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 320, 240, TRUE));
    EXPECT_EQ(count_seen(hwnd, WM_SIZE), 1u);
    EXPECT_EQ(seen().front().lparam, MAKELPARAM(320, 240));
    // The server reports the new size back some time later; that report must not turn into a
    // second WM_SIZE.
    pump_for(150);
    EXPECT_EQ(count_seen(hwnd, WM_SIZE), 1u);
    int xw = 0;
    int xh = 0;
    platform::test_x_window_size(hwnd, &xw, &xh);
    EXPECT_EQ(xw, 320);
    EXPECT_EQ(xh, 240);
}

TEST_F(WindowTest, MouseButtonsAndMotionBecomeMouseMessages) {
    HWND hwnd = make(WS_POPUP, 200, 100);
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(platform::test_send_button(hwnd, 1, 30, 40, true));
    MSG m;
    ASSERT_TRUE(wait_for_message(hwnd, WM_LBUTTONDOWN, &m));
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 40);
    EXPECT_EQ(m.wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    ASSERT_TRUE(platform::test_send_button(hwnd, 1, 31, 41, false));
    ASSERT_TRUE(wait_for_message(hwnd, WM_LBUTTONUP, &m));
    EXPECT_EQ(m.wParam & MK_LBUTTON, 0u);
    ASSERT_TRUE(platform::test_send_button(hwnd, 3, 5, 6, true));
    ASSERT_TRUE(wait_for_message(hwnd, WM_RBUTTONDOWN, &m));
    ASSERT_TRUE(platform::test_send_motion(hwnd, 50, 60));
    ASSERT_TRUE(wait_for_message(hwnd, WM_MOUSEMOVE, &m));
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 60);
}

TEST_F(WindowTest, ShownWindowIsPaintedUntilValidated) {
    HWND hwnd = make(WS_POPUP, 50, 50);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(PeekMessageA(&m, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
    // Taking it out does not validate it.
    ASSERT_TRUE(PeekMessageA(&m, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(hwnd, &ps), GetDC(hwnd));
    EndPaint(hwnd, &ps);
    EXPECT_FALSE(PeekMessageA(&m, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
    // The server's exposes of the mapping may still be on their way; one
    // arriving after UpdateWindow would rightly ask for another paint.
    pump_for(150);
    InvalidateRect(hwnd, nullptr, FALSE);
    seen().clear();
    // UpdateWindow calls the procedure directly and not through the queue, so the count is right
    // without pumping.
    UpdateWindow(hwnd);
    EXPECT_EQ(count_seen(hwnd, WM_PAINT), 1u);
    EXPECT_FALSE(PeekMessageA(&m, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(WindowTest, WindowFilterTakesOwnAndChildMessagesButNotThreadOnes) {
    HWND a = make();
    HWND b = make();
    HWND child = make(WS_CHILD | WS_VISIBLE, 20, 20, a);
    ASSERT_NE(child, nullptr);
    PostMessageA(b, WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_USER + 2, 0, 0);
    PostMessageA(child, WM_USER + 3, 0, 0);
    PostMessageA(a, WM_USER + 4, 0, 0);
    PostQuitMessage(0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, a, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
    ASSERT_TRUE(PeekMessageA(&m, a, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
    // Left are a message for b, one for no window and the quit, none of which belongs to a.
    EXPECT_FALSE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
    // HWND -1 selects only messages posted without a window.
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    // A filter window that does not exist.
    HWND gone = make();
    DestroyWindow(gone);
    // The error value is -1, which a loop testing only for nonzero would take for a message.
    EXPECT_EQ(GetMessageA(&m, gone, 0, 0), -1);
}

TEST_F(WindowTest, DestroyGoesParentFirstThenChildrenAndDropsTheirMessages) {
    HWND parent = make();
    HWND child = make(WS_CHILD, 10, 10, parent);
    HWND grandchild = make(WS_CHILD, 5, 5, child);
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(GetParent(grandchild), child);
    EXPECT_TRUE(IsChild(parent, grandchild));
    EXPECT_FALSE(IsChild(grandchild, parent));
    PostMessageA(child, WM_USER, 0, 0);
    seen().clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : seen()) {
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) {
            order.emplace_back(s.hwnd, s.message);
        }
    }
    // WM_DESTROY goes down the tree while the children still exist; WM_NCDESTROY comes back up, so
    // the parent's is the last message of the family.
    std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY},       {child, WM_DESTROY},   {grandchild, WM_DESTROY},
        {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(WindowTest, ChildIsAnXChildAtItsPlace) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 200, 150);
    HWND child = make(WS_CHILD | WS_VISIBLE, 60, 40, parent);
    ASSERT_NE(child, nullptr);
    RECT pr;
    RECT cr;
    GetWindowRect(parent, &pr);
    GetWindowRect(child, &cr);
    // The parent is a popup without a frame, so its window and client origins are the same, and
    // the distance is the child's own position. make passes none; 10, 10 comes from make_window.
    EXPECT_EQ(cr.left - pr.left, 10);
    EXPECT_EQ(cr.top - pr.top, 10);
    EXPECT_EQ(cr.right - cr.left, 60);
    platform::test_sync_display();
    EXPECT_TRUE(platform::test_x_window_viewable(child));
    ShowWindow(parent, SW_HIDE);
    platform::test_sync_display();
    // The child keeps its own visible state, but X counts a window as viewable only when its
    // ancestors are mapped too.
    EXPECT_FALSE(platform::test_x_window_viewable(child));
}

TEST_F(WindowTest, OnlyTheOwningThreadDestroysAndSendGoesThroughItsQueue) {
    HWND hwnd = make();
    DWORD owner = GetCurrentThreadId();
    DWORD handled_on = 0;
    hook() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
        if (m == WM_USER + 7) {
            handled_on = GetCurrentThreadId();
            *r = static_cast<LRESULT>(w * 2);
            return true;
        }
        return false;
    };
    struct Args {
        HWND hwnd;
        // Starts as TRUE, so the FALSE expected later can only come from DestroyWindow.
        BOOL destroyed;
        LRESULT sent;
    } args{hwnd, TRUE, 0};
    HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<Args*>(p);
            a->destroyed = DestroyWindow(a->hwnd);
            a->sent = SendMessageA(a->hwnd, WM_USER + 7, 21, 0);
            return 0;
        },
        &args, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // The send waits until this thread takes its messages.
    while (WaitForSingleObject(h, 1) == static_cast<DWORD>(WAIT_TIMEOUT)) {
        MSG m;
        // Handles messages sent from other threads as part of the call, even when nothing is
        // queued. Waiting for the thread without this would block both for ever, since its
        // SendMessageA returns only after the hook has run here.
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    }
    CloseHandle(h);
    EXPECT_FALSE(args.destroyed);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(args.sent, 42);
    EXPECT_EQ(handled_on, owner);
}

// Ends the thread without destroying its window, whose handle goes to the caller's variable. The
// caller may read it only after the thread has ended.
DWORD WINAPI window_then_return(LPVOID param) {
    auto* out = static_cast<HWND*>(param);
    *out = make_window();
    return 0;
}

TEST_F(WindowTest, WindowsGoWithTheirThread) {
    HWND made = nullptr;
    HANDLE h = CreateThread(nullptr, 0, window_then_return, &made, 0, nullptr);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(IsWindow(made));
}

TEST_F(WindowTest, MaximisedPopupFillsTheCurrentDisplayMode) {
    // Two modes with index 1 as the current one, so the expected size is 1024 by 768.
    const platform::DisplayMode modes[] = {{640, 480, 32, 60}, {1024, 768, 32, 60}};
    platform::set_test_display_modes(modes, 2, 1);
    HWND hwnd = make(WS_POPUP, 100, 100, nullptr, WS_EX_TOPMOST);
    seen().clear();
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    // Done before the assertions, so a failing ASSERT cannot leave the test modes set for later
    // tests.
    platform::clear_test_display_modes();
    ASSERT_GE(count_seen(hwnd, WM_SIZE), 1u);
    auto it = std::find_if(seen().begin(), seen().end(), [](const Seen& s) { return s.message == WM_SIZE; });
    EXPECT_EQ(it->wparam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    EXPECT_EQ(it->lparam, MAKELPARAM(1024, 768));
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1024);
    EXPECT_EQ(r.bottom, 768);
}

TEST_F(WindowTest, StyleChangeTakesEffectWithTheNextPlacement) {
    HWND hwnd = make(WS_OVERLAPPEDWINDOW, 300, 200);
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    SetParent(hwnd, nullptr);
    // The frame is worked out anew here: a popup has none, so all of 400 by 300 is client area,
    // where the old style would have left less.
    MoveWindow(hwnd, 0, 0, 400, 300, TRUE);
    RECT r;
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
}

TEST_F(WindowTest, TitleAndFindWindow) {
    HWND hwnd = make();
    ASSERT_TRUE(SetWindowTextA(hwnd, "Vestrand Player 0"));
    char title[64];
    EXPECT_EQ(GetWindowTextA(hwnd, title, sizeof title), 17);
    EXPECT_STREQ(title, "Vestrand Player 0");
    // Room for 4 includes the terminator, so 3 characters are copied and counted.
    EXPECT_EQ(GetWindowTextA(hwnd, title, 4), 3);
    EXPECT_STREQ(title, "Ves");
    EXPECT_EQ(FindWindowA("platformtestwindow", "Vestrand Player 0"), hwnd);
    EXPECT_EQ(FindWindowA(nullptr, "no such title"), nullptr);
}

}  // namespace
