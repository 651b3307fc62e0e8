// The launcher's dialogs 101 and 102: their templates, the setup dialog
// driven by real key and mouse events, and the progress dialog on a thread
// of its own.
#include "launcher/dialog_resources.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/test_window_pixels.h"
#include "tests/platform/dialog_test_support.h"

using namespace dialog_test;

namespace {

// Checks the two dialog templates as plain data first, then runs the dialogs made from them. The
// setup tests share make_setup_script: its callbacks fill the new dialog, react to clicks and,
// when the dialog ends, copy its state into a SetupRecord, because the controls can no longer be
// asked afterwards. A test therefore waits for run.result before it compares the record. The
// progress test instead talks to a second thread through posted messages and polls for their
// effect. Each test calls register_dialog_resources before a dialog is looked up or created by its
// number.
struct Expected {
    WORD id;
    const char* cls;
    const char* text;
    DWORD type;  // the class's type bits
};

// Returns the first control with this id, as a pointer into the template itself, or null when
// there is none; callers must check for null before they read it.
const platform::DialogControlTemplate* find_control(const platform::DialogTemplate& t, WORD id) {
    for (size_t i = 0; i < t.control_count; ++i) {
        if (t.controls[i].id == id) {
            return &t.controls[i];
        }
    }
    return nullptr;
}

// The progress flag chooses the expected enabled state as well as the trace text: in dialog 101
// everything but the progress bar is disabled, in dialog 102 nothing is.
void expect_controls(const platform::DialogTemplate& t, WORD picture, const char* picture_name, bool progress) {
    SCOPED_TRACE(progress ? "dialog 101" : "dialog 102");
    EXPECT_EQ(t.cx, 265);
    EXPECT_EQ(t.cy, 184);
    EXPECT_TRUE(t.style & DS_SETFONT);
    EXPECT_STREQ(t.font_name, "Arial");
    EXPECT_EQ(t.point_size, 8);
    const Expected expected[] = {
        {IDC_RUN, "Button", "run", static_cast<DWORD>(BS_DEFPUSHBUTTON)},
        {IDC_EXIT, "Button", "exit", static_cast<DWORD>(BS_PUSHBUTTON)},
        {IDC_FULLSCREEN, "Button", "Fullscreen", static_cast<DWORD>(BS_AUTOCHECKBOX)},
        {IDC_SIZE_LIST, "ComboBox", "", static_cast<DWORD>(CBS_DROPDOWNLIST)},
        {IDC_WWW, "Button", "www", static_cast<DWORD>(BS_PUSHBUTTON)},
        {IDC_PROGRESS, "msctls_progress32", "", 0},
        {picture, "Static", picture_name, static_cast<DWORD>(SS_BITMAP)},
    };
    // The loop below only looks up the ids it knows, so the count is what catches a control the
    // table does not name.
    EXPECT_EQ(t.control_count, std::size(expected));
    for (const Expected& e : expected) {
        const platform::DialogControlTemplate* c = find_control(t, e.id);
        // A failed ASSERT leaves this helper only; the calling test goes on with its next
        // statement.
        ASSERT_NE(c, nullptr) << e.id;
        EXPECT_STREQ(c->class_name, e.cls) << e.id;
        EXPECT_STREQ(c->text, e.text) << e.id;
        // The progress bar has no type bits to compare, so the 0 in its row is a filler.
        if (e.id != IDC_PROGRESS) {
            // The mask drops the other style flags before the comparison. For the size list,
            // CBS_DROPDOWNLIST is 3, and a flag such as CBS_HASSTRINGS (0x200) falls outside 0xF;
            // static controls have a wider type field, hence SS_TYPEMASK.
            EXPECT_EQ(c->style & (e.id == picture ? SS_TYPEMASK : 0xF), e.type) << e.id;
        }
        EXPECT_TRUE(c->style & WS_VISIBLE) << e.id;
        bool disabled = (c->style & WS_DISABLED) != 0;
        EXPECT_EQ(disabled, progress && e.id != IDC_PROGRESS) << e.id;
    }
    const platform::DialogControlTemplate* p = find_control(t, picture);
    ASSERT_NE(p, nullptr);
    // The picture is as wide as the dialog and 24 units less tall (184 - 160).
    EXPECT_EQ(p->cx, 265);
    EXPECT_EQ(p->cy, 160);
}

TEST(LauncherDialogs, TemplatesHoldTheLaunchersControls) {
    expect_controls(setup_dialog_template(), IDC_SETUP_PICTURE, "#211", false);
    expect_controls(progress_dialog_template(), IDC_PROGRESS_PICTURE, "#210", true);
    register_dialog_resources();
    // Compares addresses, so the lookup has to hand back the very template object and not an equal
    // copy.
    EXPECT_EQ(platform::find_dialog_template(MAKEINTRESOURCE(IDD_SETUP)), &setup_dialog_template());
    EXPECT_EQ(platform::find_dialog_template(MAKEINTRESOURCE(IDD_PROGRESS)), &progress_dialog_template());
}

// The order matters: the size indexes in the cases below count into this list, so 2 is 640x480, 3
// is 800x600 and 5 is 1152x864.
const char* const kSizes[] = {"400x300",  "512x384",  "640x480",   "800x600",  "1024x768",
                              "1152x864", "1280x960", "1280x1024", "1600x1200"};

// What the setup dialog's procedure does, on the recording procedure.
struct SetupRecord {
    // 99 and -99 are values no check box or list reports, so a comparison fails if on_end never
    // ran.
    UINT fullscreen = 99;
    int size_index = -99;
    bool list_enabled = false;
    bool list_open = true;
};

// The on_end callback keeps a reference to the record, so the record must outlive the dialog. The
// tests declare script and record before the ModalRun, which is thus destroyed first.
void make_setup_script(Script& script, SetupRecord& record) {
    script.on_init = [](HWND dlg) {
        // Ticking the box from code sends no click notification, so on_click does not run here and
        // the list keeps the enabled state its template gave it.
        CheckDlgButton(dlg, IDC_FULLSCREEN, BST_CHECKED);
        SetWindowTextA(dlg, "Dusk over Tide");
        for (int i = 0; i < 9; ++i) {
            // CB_INSERTSTRING puts the text at the given index and does not sort, which keeps list
            // indexes equal to those of kSizes.
            SendDlgItemMessageA(dlg, IDC_SIZE_LIST, CB_INSERTSTRING, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(kSizes[i]));
        }
        SendDlgItemMessageA(dlg, IDC_SIZE_LIST, CB_SETCURSEL, 3, 0);
    };
    script.on_click = [](HWND dlg, WORD id) {
        if (id == IDC_FULLSCREEN) {
            // An auto check box has already changed its tick when the click is reported, so this
            // reads the new state.
            EnableWindow(GetDlgItem(dlg, IDC_SIZE_LIST), IsDlgButtonChecked(dlg, IDC_FULLSCREEN) == BST_CHECKED);
        }
    };
    script.on_end = [&record](HWND dlg) {
        record.fullscreen = IsDlgButtonChecked(dlg, IDC_FULLSCREEN);
        record.size_index = static_cast<int>(SendDlgItemMessageA(dlg, IDC_SIZE_LIST, CB_GETCURSEL, 0, 0));
        record.list_enabled = IsWindowEnabled(GetDlgItem(dlg, IDC_SIZE_LIST)) != FALSE;
        record.list_open = SendDlgItemMessageA(dlg, IDC_SIZE_LIST, CB_GETDROPPEDSTATE, 0, 0) != 0;
    };
}

// Keys to press in order, followed by what must hold once the dialog has ended.
struct SetupCase {
    const char* name;
    std::vector<Key> keys;
    INT_PTR result;
    UINT fullscreen;
    int size_index;
    bool list_enabled;
    bool www_pressed;
};

// GoogleTest finds this by argument lookup and prints the case's name in failures.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class SetupDialogKeys : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SetupDialogKeys, EndWithTheChoices) {
    const SetupCase& c = GetParam();
    register_dialog_resources();
    Script script;
    SetupRecord record;
    make_setup_script(script, record);
    ModalRun run(MAKEINTRESOURCE(IDD_SETUP), &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    char title[64] = "";
    GetWindowTextA(dlg, title, sizeof title);
    // The title is set by on_init, so this also shows that the callback ran.
    EXPECT_STREQ(title, "Dusk over Tide");
    ASSERT_TRUE(press_all(dlg, c.keys));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result)) << "the dialog did not end";
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(record.fullscreen, c.fullscreen);
    EXPECT_EQ(record.size_index, c.size_index);
    EXPECT_EQ(record.list_enabled, c.list_enabled);
    bool www = false;
    // The press may stand anywhere among the recorded commands, and a control can send other codes
    // too, so both id and code are checked.
    for (const Command& cmd : script.seen()) {
        www = www || (cmd.id == IDC_WWW && cmd.code == BN_CLICKED);
    }
    EXPECT_EQ(www, c.www_pressed);
}

const Key kTab{VK_TAB};

// The focus starts on the check box: a first Space unticks it, and one Tab reaches the list. Two
// Downs from index 3 give 5, one Up gives 2. Return presses run while the box or the list has the
// focus, but the focused button otherwise, so four Tabs and Return press exit and give IDCANCEL.
// With the list disabled, Tab lands on www; pressing that does not end the dialog, so the case
// needs a closing Escape.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SetupDialogKeys,
    ::testing::Values(
        SetupCase{"EnterRuns", {{VK_RETURN}}, IDOK, BST_CHECKED, 3, true, false},
        SetupCase{"EscapeExits", {{VK_ESCAPE}}, IDCANCEL, BST_CHECKED, 3, true, false},
        SetupCase{"DownPicksALargerSize", {kTab, {VK_DOWN}, {VK_DOWN}, {VK_RETURN}}, IDOK, BST_CHECKED, 5, true,
                  false},
        SetupCase{"SpaceUnchecksAndDisablesTheList", {{VK_SPACE}, {VK_RETURN}}, IDOK, BST_UNCHECKED, 3, false, false},
        SetupCase{"SpaceTwiceEnablesItAgain",
                  {{VK_SPACE}, {VK_SPACE}, kTab, {VK_UP}, {VK_RETURN}},
                  IDOK,
                  BST_CHECKED,
                  2,
                  true,
                  false},
        SetupCase{"TabPassesTheDisabledList",
                  {{VK_SPACE}, kTab, {VK_DOWN}, {VK_RETURN}, {VK_ESCAPE}},
                  IDCANCEL,
                  BST_UNCHECKED,
                  3,
                  false,
                  true},
        SetupCase{"TabToExitAndEnter", {kTab, kTab, kTab, kTab, {VK_RETURN}}, IDCANCEL, BST_CHECKED, 3, true,
                  false}),
    [](const ::testing::TestParamInfo<SetupCase>& info) { return std::string(info.param.name); });

TEST(SetupDialog, MouseClicksOnRunAndExit) {
    register_dialog_resources();
    // Each click ends its dialog, so every button gets a fresh script, record and run.
    for (WORD button : {IDC_EXIT, IDC_RUN}) {
        Script script;
        SetupRecord record;
        make_setup_script(script, record);
        ModalRun run(MAKEINTRESOURCE(IDD_SETUP), &script);
        HWND dlg = run.dialog();
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(click_centre(GetDlgItem(dlg, button)));
        INT_PTR result = 0;
        ASSERT_TRUE(run.result(&result));
        EXPECT_EQ(result, button == IDC_RUN ? IDOK : IDCANCEL);
    }
}

TEST(SetupDialog, OnlyAnEnabledListOpensOnAClick) {
    register_dialog_resources();
    {
        Script script;
        SetupRecord record;
        make_setup_script(script, record);
        ModalRun run(MAKEINTRESOURCE(IDD_SETUP), &script);
        HWND dlg = run.dialog();
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(click_centre(GetDlgItem(dlg, IDC_SIZE_LIST)));
        // The opened list is a window of its own class, ComboLBox, and the click takes effect
        // later on, so its presence is polled.
        ASSERT_TRUE(wait_until([] { return FindWindowA("ComboLBox", nullptr) != nullptr; }));
        // The first Esc closes the list, the second leaves the dialog.
        ASSERT_TRUE(press_all(dlg, {{VK_ESCAPE}}));
        ASSERT_TRUE(wait_until([] { return FindWindowA("ComboLBox", nullptr) == nullptr; }));
        EXPECT_FALSE(run.ended());
        ASSERT_TRUE(press_all(dlg, {{VK_ESCAPE}}));
        INT_PTR result = 0;
        ASSERT_TRUE(run.result(&result));
        EXPECT_EQ(result, IDCANCEL);
    }
    Script script;
    SetupRecord record;
    make_setup_script(script, record);
    ModalRun run(MAKEINTRESOURCE(IDD_SETUP), &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    // Space unticks Fullscreen, and on_click then disables the list before the mouse reaches it.
    ASSERT_TRUE(press_all(dlg, {{VK_SPACE}}));
    ASSERT_TRUE(click_centre(GetDlgItem(dlg, IDC_SIZE_LIST)));
    ASSERT_TRUE(press_all(dlg, {{VK_RETURN}}));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(record.list_enabled);
    // The record starts with list_open true, so false here was really read from the list as the
    // dialog ended.
    EXPECT_FALSE(record.list_open);
}

bool solid_pictures(WORD id, platform::BitmapPixels* out) {
    // Static, so that the pixels outlast the call that hands them out.
    static const uint32_t setup[4] = {0xFF20A040, 0xFF20A040, 0xFF20A040, 0xFF20A040};
    static const uint32_t progress[4] = {0xFF3050C0, 0xFF3050C0, 0xFF3050C0, 0xFF3050C0};
    if (id != IDB_SETUP_PICTURE && id != IDB_PROGRESS_PICTURE) {
        return false;
    }
    *out = platform::BitmapPixels{2, 2, id == IDB_SETUP_PICTURE ? setup : progress};
    return true;
}

TEST(LauncherDialogs, EachDialogShowsItsOwnPicture) {
    register_dialog_resources();
    platform::set_bitmap_source(solid_pictures);
    struct Case {
        WORD dialog;
        WORD picture;
        uint32_t colour;
    };
    for (const Case& c : {Case{IDD_SETUP, IDC_SETUP_PICTURE, 0x20A040u}, Case{IDD_PROGRESS, IDC_PROGRESS_PICTURE,
                                                                                0x3050C0u}}) {
        HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCE(c.dialog), nullptr, nullptr, 0);
        ASSERT_NE(dlg, nullptr);
        int w = 0;
        int h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(platform::test_window_painting(GetDlgItem(dlg, c.picture), &w, &h, &px));
        // The template's size is in dialog units, which depend on the dialog's font; converting a
        // rectangle that starts at 0,0 leaves the expected width and height in pixels in right and
        // bottom.
        RECT units{0, 0, 265, 160};
        MapDialogRect(dlg, &units);
        EXPECT_EQ(w, units.right) << c.dialog;
        EXPECT_EQ(h, units.bottom) << c.dialog;
        // Rows follow one another, so a pixel's index is row * width + column. The centre and the
        // last pixel together show that the 2 x 2 picture was stretched over the control.
        EXPECT_EQ(px[static_cast<size_t>(h / 2) * w + w / 2], c.colour) << c.dialog;
        EXPECT_EQ(px.back(), c.colour) << c.dialog;
        DestroyWindow(dlg);
    }
    platform::set_bitmap_source(nullptr);
}

// The progress thread's way with dialog 101: modeless, no procedure, its own
// message loop.
DWORD WINAPI progress_like_thread(LPVOID out) {
    HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_PROGRESS), nullptr, nullptr, 0);
    if (!dlg) {
        // Differs from the 7 the test posts with WM_QUIT, so a failed creation cannot pass for a
        // normal end.
        return 1000;
    }
    SetWindowTextA(dlg, "Dusk over Tide");
    ShowWindow(dlg, SW_SHOW);
    // Published only after the dialog is created and shown, so the test never sees a half-made
    // one.
    static_cast<std::atomic<HWND>*>(out)->store(dlg);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0)) {
        // Messages posted to the thread carry no window, so DispatchMessageA would not deliver
        // this one; the loop has to act on it itself. wParam is the new position.
        if (m.message == WM_USER + 1) {
            SendDlgItemMessageA(dlg, IDC_PROGRESS, PBM_SETPOS, m.wParam, m.lParam);
        } else {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    return static_cast<DWORD>(m.wParam);
}

TEST(ProgressDialog, LivesOnItsThreadUntilQuit) {
    register_dialog_resources();
    std::atomic<HWND> made{nullptr};
    DWORD tid = 0;
    HANDLE thread = CreateThread(nullptr, 0, progress_like_thread, &made, 0, &tid);
    ASSERT_NE(thread, nullptr);
    // Waiting for the window also ensures that the thread has a message queue, without which
    // PostThreadMessageA fails.
    ASSERT_TRUE(wait_until([&] { return made.load() != nullptr; }));
    HWND dlg = made.load();
    for (WORD id : {IDC_RUN, IDC_EXIT, IDC_FULLSCREEN, IDC_SIZE_LIST, IDC_WWW}) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
    }
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_PROGRESS)));

    ASSERT_TRUE(PostThreadMessageA(tid, WM_USER + 1, 34, 0));
    EXPECT_TRUE(wait_until([&] { return SendDlgItemMessageA(dlg, IDC_PROGRESS, PBM_GETPOS, 0, 0) == 34; }));
    // Neither the keys nor closing end it: it has no procedure.
    ASSERT_TRUE(press_all(dlg, {{VK_ESCAPE}, {VK_RETURN}}));
    ASSERT_TRUE(platform::test_send_close_request(dlg));
    // A second position that arrives shows that the loop still runs after the keys and the close
    // request.
    ASSERT_TRUE(PostThreadMessageA(tid, WM_USER + 1, 60, 0));
    EXPECT_TRUE(wait_until([&] { return SendDlgItemMessageA(dlg, IDC_PROGRESS, PBM_GETPOS, 0, 0) == 60; }));
    EXPECT_TRUE(IsWindow(dlg));
    // A wait of 0 ms only asks: a timeout means that the thread is still running.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // WM_QUIT makes GetMessageA return 0, and its wParam, 7, becomes the thread's exit code.
    ASSERT_TRUE(PostThreadMessageA(tid, WM_QUIT, 7, 0));
    ASSERT_EQ(WaitForSingleObject(thread, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(IsWindow(dlg)) << "the dialog goes with its thread";
    CloseHandle(thread);
}

}  // namespace
