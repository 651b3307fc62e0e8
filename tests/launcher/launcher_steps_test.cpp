// The launcher's own steps in this process: switches, the setup dialog's
// procedure under real key events, the progress thread, the cursor steps,
// the capability test's window and the built-in descriptors.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "launcher/builtin_classes.h"
#include "player/sdk/data_object.h"
#include "launcher/capabilities.h"
#include "launcher/cursor_steps.h"
#include "launcher/dialog_resources.h"
#include "launcher/launcher_state.h"
#include "launcher/progress.h"
#include "launcher/setup_dialog.h"
#include "launcher/switches.h"
#include "launcher/test_window.h"
#include "platform/gl_context.h"
#include "player/runtime/demo_player.h"
#include "tests/platform/dialog_test_support.h"

using namespace dialog_test;

namespace {

// The whole text has to match: "/e" is too short, "/edx" too long, and both mean a normal run, as
// do an empty text and null. ALL_FROM_FILES counts as both modules and media from files.
TEST(LauncherSwitches, MatchWithoutRegardToCase)
{
    const struct {
        const char* text;
        RunMode mode;
    } cases[] = {
        {"/ed", RunMode::EXPORT_MODULES},  {"/ED", RunMode::EXPORT_MODULES}, {"/Em", RunMode::EXPORT_MEDIA},
        {"/eA", RunMode::EXPORT_ALL},      {"/sd", RunMode::MODULES_FROM_FILES},
        {"/SM", RunMode::MEDIA_FROM_FILES}, {"/sA", RunMode::ALL_FROM_FILES},
        {"/e", RunMode::NORMAL},           {"/edx", RunMode::NORMAL},        {"ed", RunMode::NORMAL},
        {"", RunMode::NORMAL},             {nullptr, RunMode::NORMAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_switch(c.text), c.mode) << (c.text ? c.text : "null");
    EXPECT_TRUE(modules_from_files(RunMode::ALL_FROM_FILES));
    EXPECT_FALSE(modules_from_files(RunMode::MEDIA_FROM_FILES));
    EXPECT_TRUE(media_from_files(RunMode::ALL_FROM_FILES));
    EXPECT_FALSE(media_from_files(RunMode::MODULES_FROM_FILES));
}

// The real setup dialog, run modally on a thread of its own.
class SetupRun {
public:
    // The dialog is modal and would block the test that has to press its keys. The thread receives
    // this object's address, so the object must outlive it. The member initializers have already
    // run, so the thread cannot have its result overwritten by them.
    SetupRun() { m_hThread = CreateThread(nullptr, 0, &SetupRun::routine, this, 0, &m_uThreadId); }
    // A failed assertion can leave the dialog open. WM_QUIT then ends its message loop, and the
    // wait gives the thread time to finish before the object it writes to goes away.
    ~SetupRun()
    {
        if (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT) {
            PostThreadMessageA(m_uThreadId, WM_QUIT, 0, 0);
            WaitForSingleObject(m_hThread, 5000);
        }
        CloseHandle(m_hThread);
    }
    HWND dialog()
    {
        HWND found = nullptr;
        // Shown only once WM_INITDIALOG has run.
        wait_until([&] {
            found = FindWindowA(WC_DIALOG, LAUNCHER_TITLE);
            return found && IsWindowVisible(found);
        });
        // Checked again because the wait may have run out with a window found but not yet shown.
        return found && IsWindowVisible(found) ? found : nullptr;
    }
    // The result is read only once the thread has ended. On a timeout the answer is false and *out
    // stays as it was.
    bool result(INT_PTR* out)
    {
        if (WaitForSingleObject(m_hThread, 5000) != WAIT_OBJECT_0)
            return false;
        *out = m_iResult;
        return true;
    }

private:
    static DWORD WINAPI routine(LPVOID self)
    {
        static_cast<SetupRun*>(self)->m_iResult = run_setup_dialog(nullptr);
        return 0;
    }
    HANDLE m_hThread = nullptr;
    DWORD m_uThreadId = 0;
    std::atomic<INT_PTR> m_iResult{0};
};

// One run of the dialog: the keys to press, then the result and the two stored choices expected
// afterwards.
struct SetupCase {
    const char* name;
    std::vector<Key> keys;
    INT_PTR result;
    BYTE fullscreen;
    int size_index;
};

TEST(SetupDialogProc, OpensWithTheChoicesAndStoresThemOnRun)
{
    register_dialog_resources();
    const SetupCase cases[] = {
        {"run at once", {{VK_RETURN}}, IDOK, 1, 3},
        {"unchecked", {{VK_SPACE}, {VK_RETURN}}, IDOK, 0, 3},
        {"two sizes down", {{VK_TAB}, {VK_DOWN}, {VK_DOWN}, {VK_RETURN}}, IDOK, 1, 5},
        {"exit", {{VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_RETURN}}, IDCANCEL, 7, 7},
        {"escape", {{VK_ESCAPE}}, IDCANCEL, 7, 7},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherState& state = launcher_state();
        // 7 is neither 0 nor 1, so any store is visible: running must replace it with 1 or 0,
        // cancelling must leave it. The size index gets the same mark in the cancelling cases. The
        // others start from the default 3, so that two steps down give 5.
        state.m_bFullscreen = 7;
        state.m_iSizeIndex = c.result == IDOK ? DEFAULT_SIZE_INDEX : 7;
        // Must come after the state is filled in, because the dialog's thread starts at once and
        // takes its initial choices from there.
        SetupRun run;
        HWND dlg = run.dialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_FULLSCREEN), static_cast<UINT>(BST_CHECKED));
        HWND list = GetDlgItem(dlg, IDC_SIZE_LIST);
        ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), SIZE_COUNT);
        for (int i = 0; i < SIZE_COUNT; ++i) {
            char text[32] = {};
            SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            EXPECT_STREQ(text, SIZE_TABLE[i].m_sText);
        }
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), state.m_iSizeIndex);
        ASSERT_TRUE(press_all(dlg, c.keys));
        INT_PTR result = 0;
        // Waits for the dialog's thread to end, so that the choices compared below are final.
        ASSERT_TRUE(run.result(&result));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(state.m_bFullscreen, c.fullscreen);
        EXPECT_EQ(state.m_iSizeIndex, c.size_index);
    }
    // The state is shared by the whole process, so later tests need it back.
    launcher_state().m_iSizeIndex = DEFAULT_SIZE_INDEX;
    launcher_state().m_bFullscreen = 0;
}

// The first space clears the box and disables the list, the second sets it and enables the list
// again. The keys are handled on the dialog's thread, so the effect is polled for. Escape at the
// end lets that thread finish.
TEST(SetupDialogProc, TheCheckBoxEnablesTheSizeList)
{
    register_dialog_resources();
    SetupRun run;
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    HWND list = GetDlgItem(dlg, IDC_SIZE_LIST);
    EXPECT_TRUE(IsWindowEnabled(list));
    ASSERT_TRUE(press_all(dlg, {{VK_SPACE}}));
    EXPECT_TRUE(wait_until([&] { return !IsWindowEnabled(list); }));
    ASSERT_TRUE(press_all(dlg, {{VK_SPACE}}));
    EXPECT_TRUE(wait_until([&] { return IsWindowEnabled(list) != FALSE; }));
    ASSERT_TRUE(press_all(dlg, {{VK_ESCAPE}}));
    INT_PTR result = 0;
    EXPECT_TRUE(run.result(&result));
}

// The percentage is count * 100 / 155 rounded down: 54 gives 34.8 and so 34, 55 gives 35.5 and so
// 35. A count of 156 gives 100.6 and still reads 100.
TEST(LoadProgress, IsTheCountInHundredsAndFiftyFifths)
{
    const struct {
        int counter;
        int percent;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {53, 34}, {54, 34}, {55, 35}, {154, 99}, {155, 100}, {156, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(progress_percent(c.counter), c.percent) << c.counter;
}

TEST(LoadProgress, TheBarStandsAt34After54Calls)
{
    register_dialog_resources();
    LauncherState& state = launcher_state();
    state.m_iProgressCounter = 0;
    ASSERT_TRUE(start_progress_thread());
    HWND dlg = nullptr;
    // Dialog 101: the one with the progress picture.
    ASSERT_TRUE(wait_until([&] {
        dlg = FindWindowA(WC_DIALOG, LAUNCHER_TITLE);
        return dlg && GetDlgItem(dlg, IDC_PROGRESS_PICTURE) && IsWindowVisible(dlg);
    }));
    HWND bar = GetDlgItem(dlg, IDC_PROGRESS);
    // The number of calls moves the bar, not the value passed: 54 calls with 0.5 leave it at 34,
    // not at 50.
    for (int i = 0; i < 54; ++i)
        post_load_progress(0.5f);
    EXPECT_TRUE(wait_until([&] { return SendMessageA(bar, PBM_GETPOS, 0, 0) == 34; }));
    // Only the bar takes input in this dialog.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_RUN)));
    end_progress_thread();
    // Checked without polling: end_progress_thread has to return only when the thread and its
    // window are gone.
    EXPECT_EQ(state.m_hProgressThread, nullptr);
    EXPECT_FALSE(IsWindow(dlg));
    // Nothing runs any more: ending again does nothing.
    end_progress_thread();
    state.m_iProgressCounter = 0;
}

// Ends the thread before it is known to have a window or even a message queue. Windows refuses a
// message posted to a thread without a queue, so starting and ending must together make sure that
// the request arrives.
TEST(LoadProgress, AQuitPostedAtOnceIsNotLost)
{
    ASSERT_TRUE(start_progress_thread());
    // Must not wait for ever.
    end_progress_thread();
    EXPECT_EQ(launcher_state().m_hProgressThread, nullptr);
}

// Both steps call ShowCursor at least once. Hiding goes on until the count is 0 or less, showing
// until it is 0 or more, each for at most 101 calls. From 3, hiding passes 2 and 1 and stops at 0.
// From 200 it gives up at 200 - 101 = 99, and showing from -301 gives up at -200.
TEST(CursorSteps, StopAtTheCountOrAfter101Calls)
{
    const struct {
        int start;
        int after_hide;
        int after_show;
    } cases[] = {{0, -1, 0}, {3, 0, 1}, {-2, -3, 0}, {200, 99, 100}, {-300, -301, -200}};
    for (const auto& c : cases) {
        while (platform::cursor_display_count() < c.start)
            ShowCursor(TRUE);
        while (platform::cursor_display_count() > c.start)
            ShowCursor(FALSE);
        hide_cursor();
        EXPECT_EQ(platform::cursor_display_count(), c.after_hide) << c.start;
        show_cursor();
        EXPECT_EQ(platform::cursor_display_count(), c.after_show) << c.start;
    }
    // The count belongs to the process, so it is brought back to 0 for later tests.
    while (platform::cursor_display_count() < 0)
        ShowCursor(TRUE);
    while (platform::cursor_display_count() > 0)
        ShowCursor(FALSE);
}

TEST(CapabilityTestWindow, IsHiddenWithACurrentContextAndGoesAway)
{
    LauncherState& state = launcher_state();
    // The second round shows that destroying the window released enough for it to be created
    // again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(create_test_window(640, 480, "Test Caps", 32), 1);
        ASSERT_NE(state.m_hTestWindow, nullptr);
        EXPECT_FALSE(IsWindowVisible(state.m_hTestWindow));
        RECT client{};
        GetClientRect(state.m_hTestWindow, &client);
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);
        EXPECT_EQ(wglGetCurrentContext(), state.m_hTestRC);
        EXPECT_TRUE(current_context_capable());
        // Kept aside because destroy_test_window clears the handle in the state.
        HWND window = state.m_hTestWindow;
        destroy_test_window();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        EXPECT_EQ(state.m_hTestWindow, nullptr);
        EXPECT_EQ(state.m_hTestDC, nullptr);
        EXPECT_EQ(state.m_hTestRC, nullptr);
    }
}

TEST(CapabilityTestWindow, AClassThatCannotBeRegisteredFailsWithItsBox)
{
    WNDCLASSA taken{};
    taken.lpfnWndProc = DefWindowProcA;
    taken.lpszClassName = TEST_WINDOW_CLASS;
    ASSERT_NE(RegisterClassA(&taken), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(create_test_window(640, 480, "Test Caps", 32), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("ERROR: Failed To Register The Window Class.\n"), std::string::npos) << errors;
    EXPECT_EQ(launcher_state().m_hTestWindow, nullptr);
    // Succeeds only if the failed attempt left this registration alone. Removing it frees the
    // class name for later tests.
    EXPECT_TRUE(UnregisterClassA(TEST_WINDOW_CLASS, nullptr));
}

TEST(BuiltinClasses, AreRegisteredInTheirOrderAndEachCreatesItsClass)
{
    DemoPlayerC player;
    register_builtin_classes(&player);
    ClassRegistryC* registry = player.get_class_registry();
    const struct {
        ClassIdC id;
        uint32_t super_class;
        int type;
        const char* name;
    } expected[] = {
        {ClassIdC(0, 10000), 0x3000001, CLASS_TYPE_DEVICE_DRIVER, "OpenGL Device Driver"},
        {ClassIdC(0x66600011, 0x10), 0x1000000, CLASS_TYPE_EFFECT, "OKT Extended Image"},
        {ClassIdC(0x66600004, 0x10), 0x2000001, CLASS_TYPE_IMPORTER, "OKT JPG Image"},
        {ClassIdC(0x66600003, 0x10), 0x2000001, CLASS_TYPE_IMPORTER, "OKT PNG Image"},
        {ClassIdC(0x66600009, 0x10), 0x2000000, CLASS_TYPE_IMPORTER, "OKT KRT Scene"},
        {ClassIdC(0x6660000A, 0x10), 0x1000000, CLASS_TYPE_EFFECT, "OKT KRT Player"},
    };
    // Stops here on a wrong count, so the loop cannot index past the expected table.
    ASSERT_EQ(registry->get_class_count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < registry->get_class_count(); ++i) {
        PluginClass::ClassDescC* desc = registry->get_classdesc(i);
        ASSERT_NE(desc, nullptr);
        EXPECT_TRUE(desc->get_class_id() == expected[i].id) << i;
        EXPECT_EQ(desc->get_super_class_id().get_value(), expected[i].super_class) << i;
        EXPECT_EQ(desc->get_class_type(), expected[i].type) << i;
        EXPECT_STREQ(desc->get_name(), expected[i].name) << i;
        EXPECT_STREQ(registry->get_dll_name(i), "<internal>") << i;
        // The device driver at index 0 is left out: it is the device that the others require, and
        // the test does not create it.
        if (i > 0) {
            // The plugins' maker is the same on every descriptor.
            EXPECT_STREQ(desc->get_author(), "OKT") << i;
            EXPECT_STREQ(desc->get_legal_notice(), "Copyright (c) OKT") << i;
            EXPECT_EQ(desc->get_required_device_count(), 1) << i;
            EXPECT_TRUE(desc->get_required_device(0) == ClassIdC(0, 10000)) << i;
            DataObjectI* made = registry->create_class(expected[i].id);
            EXPECT_NE(made, nullptr) << i;
            // The object made by create_class is the test's to give back.
            DataObjectI::release(made);
        }
    }
}

}  // namespace
