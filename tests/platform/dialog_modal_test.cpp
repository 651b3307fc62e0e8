// Modal dialogs driven by real key and mouse events.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialog_test_template.h"

using namespace dialog_test;

namespace {

// Builds the record that recording_proc stores for a button press. BN_CLICKED goes in the high
// word of WM_COMMAND's wparam and the control id in the low word, so this compares equal to what
// the procedure splits out.
constexpr Command kClick(WORD id) { return Command{id, BN_CLICKED}; }

// One keyboard script and what it must produce. The last key of a row has to end the dialog,
// otherwise run.result() gives up after its 5 seconds and the case fails.
struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    // Controls disabled at WM_INITDIALOG.
    std::vector<WORD> disabled;
    // The id that recording_proc hands to EndDialog, so IDOK or IDCANCEL.
    INT_PTR result;
    // Compared as a whole and in order: an extra notification, for instance one sent by the list
    // while Tab passes over it, fails the case.
    std::vector<Command> commands;
};

// Found by GoogleTest through argument-dependent lookup, so a failure prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, EndWithTheExpectedButton) {
    const KeyCase& c = GetParam();
    // Declared before the ModalRun so that it is destroyed after it: the dialog thread uses the
    // script until ModalRun's destructor has waited for that thread.
    Script script;
    // Runs on the dialog's thread, before recording_proc publishes the window handle. The controls
    // are therefore already disabled when run.dialog() returns and the first key is sent.
    script.on_init = [&](HWND dlg) {
        for (WORD id : c.disabled) {
            EnableWindow(GetDlgItem(dlg, id), FALSE);
        }
    };
    ModalRun run(&kDialog, &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(press_all(dlg, c.keys));
    INT_PTR result = 0;
    // Waits for the thread to finish, so the command list below can no longer grow while it is
    // compared.
    ASSERT_TRUE(run.result(&result)) << "the dialog did not end";
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(script.seen(), c.commands);
}

// Tab without Shift. Focus starts on the check box, so one press reaches the list, two Other,
// three OK, four Cancel, and the fifth comes back to the check box.
const Key kTabKey{VK_TAB};

// Two Tabs and Enter press Other, which does not end the dialog, so Escape follows. Six Tabs wrap
// past Cancel to the list, where Enter falls through to the default OK; without wrapping the focus
// would stay on Cancel and give IDCANCEL. With Other disabled, two Tabs land on OK. Where the
// default or Cancel button is disabled, its key must record no command, and the other key then
// ends the dialog.
INSTANTIATE_TEST_SUITE_P(
    Scripts, DialogKeys,
    ::testing::Values(
        KeyCase{"EnterPressesTheDefaultButton", {{VK_RETURN}}, {}, IDOK, {kClick(IDOK)}},
        KeyCase{"EscapeCancels", {{VK_ESCAPE}}, {}, IDCANCEL, {kClick(IDCANCEL)}},
        KeyCase{"EnterPressesTheFocusedPushButton",
                {kTabKey, kTabKey, {VK_RETURN}, {VK_ESCAPE}},
                {},
                IDCANCEL,
                {kClick(kOther), kClick(IDCANCEL)}},
        KeyCase{"FocusedCancelBeatsTheDefault",
                {kTabKey, kTabKey, kTabKey, kTabKey, {VK_RETURN}},
                {},
                IDCANCEL,
                {kClick(IDCANCEL)}},
        KeyCase{"ShiftTabWrapsBackwards", {{VK_TAB, true}, {VK_RETURN}}, {}, IDCANCEL, {kClick(IDCANCEL)}},
        KeyCase{"TabWrapsForwards",
                {kTabKey, kTabKey, kTabKey, kTabKey, kTabKey, kTabKey, {VK_RETURN}},
                {},
                IDOK,
                {kClick(IDOK)}},
        KeyCase{"SpacePressesTheFocusedButton",
                {kTabKey, kTabKey, kTabKey, {VK_SPACE}},
                {},
                IDOK,
                {kClick(IDOK)}},
        KeyCase{"TabSkipsDisabledControls", {kTabKey, kTabKey, {VK_RETURN}}, {kOther}, IDOK, {kClick(IDOK)}},
        KeyCase{"DisabledDefaultButtonIgnoresEnter",
                {{VK_RETURN}, {VK_ESCAPE}},
                {IDOK},
                IDCANCEL,
                {kClick(IDCANCEL)}},
        KeyCase{"DisabledCancelButtonIgnoresEscape",
                {{VK_ESCAPE}, {VK_RETURN}},
                {IDCANCEL},
                IDOK,
                {kClick(IDOK)}},
        KeyCase{"SpaceTogglesTheCheckBox",
                {{VK_SPACE}, {VK_SPACE}, {VK_RETURN}},
                {},
                IDOK,
                {kClick(kCheck), kClick(kCheck), kClick(IDOK)}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The key table counts click commands only; this checks that the box itself changes. Three presses
// go checked, unchecked, checked, so an odd count must end checked.
TEST(DialogBox, SpaceOnTheCheckBoxChangesItsState) {
    Script script;
    // Not a BST_ value, so the comparison also fails if on_end never runs.
    UINT checked_at_end = 99;
    // Read just before EndDialog, while the control still exists; the window is gone by the time
    // run.result() succeeds.
    script.on_end = [&](HWND dlg) { checked_at_end = IsDlgButtonChecked(dlg, kCheck); };
    ModalRun run(&kDialog, &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(press_all(dlg, {{VK_SPACE}, {VK_SPACE}, {VK_SPACE}, {VK_RETURN}}));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(checked_at_end, static_cast<UINT>(BST_CHECKED));
}

struct ListCase {
    const char* name;
    std::vector<Key> keys;
    INT_PTR result;
    // Zero-based index when the dialog ends; every case starts at 1.
    int selection;
    int changes;  // CBN_SELCHANGE notifications
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class DialogListKeys : public ::testing::TestWithParam<ListCase> {};

TEST_P(DialogListKeys, MoveTheSelection) {
    const ListCase& c = GetParam();
    Script script;
    // CB_GETCURSEL answers CB_ERR (-1) for no selection, so -2 stands apart as "on_end never ran".
    int selection = -2;
    script.on_init = [](HWND dlg) {
        for (const char* item : {"a", "b", "c", "d", "e"}) {
            SendDlgItemMessageA(dlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        // Starts on "b", leaving room to move both ways. CB_SETCURSEL sends no CBN_SELCHANGE, so
        // this step does not add to the count of changes.
        SendDlgItemMessageA(dlg, kList, CB_SETCURSEL, 1, 0);
    };
    script.on_end = [&](HWND dlg) {
        selection = static_cast<int>(SendDlgItemMessageA(dlg, kList, CB_GETCURSEL, 0, 0));
    };
    ModalRun run(&kDialog, &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(press_all(dlg, c.keys));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result)) << "the dialog did not end";
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(selection, c.selection);
    int changes = 0;
    for (const Command& cmd : script.seen()) {
        // Adds 1 for each match. Button clicks, and other notifications the list may send, are
        // recorded in the same vector and must not be counted.
        changes += cmd.id == kList && cmd.code == CBN_SELCHANGE;
    }
    EXPECT_EQ(changes, c.changes);
}

// The function key codes are consecutive, so this is the code of F4, which opens and closes a
// combo box list.
constexpr WORD kF4 = VK_F1 + 3;

// With the list closed, each real move is a change: Down, Down, Up goes 1, 2, 3, 2 and counts
// three. End goes to 4 and Home to 0, while Down and Up at the ends count nothing, which makes
// two. With the list open, the arrows only move the highlight: the first Enter picks 3 with one
// change, and the second presses OK. Escape or Tab closes the list and keeps 1, so a further
// Escape is needed to cancel the dialog.
INSTANTIATE_TEST_SUITE_P(
    Scripts, DialogListKeys,
    ::testing::Values(ListCase{"DownDownUp", {kTabKey, {VK_DOWN}, {VK_DOWN}, {VK_UP}, {VK_RETURN}}, IDOK, 2, 3},
                      ListCase{"StopsAtTheEnds",
                               {kTabKey, {VK_END}, {VK_DOWN}, {VK_HOME}, {VK_UP}, {VK_RETURN}},
                               IDOK,
                               0,
                               2},
                      ListCase{"OpenListEnterPicks",
                               {kTabKey, {kF4}, {VK_DOWN}, {VK_DOWN}, {VK_RETURN}, {VK_RETURN}},
                               IDOK,
                               3,
                               1},
                      ListCase{"OpenListEscapeKeeps",
                               {kTabKey, {kF4}, {VK_DOWN}, {VK_ESCAPE}, {VK_ESCAPE}},
                               IDCANCEL,
                               1,
                               0},
                      ListCase{"TabClosesTheOpenList",
                               {kTabKey, {kF4}, {VK_DOWN}, kTabKey, {VK_ESCAPE}},
                               IDCANCEL,
                               1,
                               0},
                      ListCase{"ArrowsOnOtherControlsLeaveIt", {{VK_DOWN}, {VK_RETURN}}, IDOK, 1, 0}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(DialogBox, MouseClickOnAButtonPressesIt) {
    Script script;
    ModalRun run(&kDialog, &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    HWND other = GetDlgItem(dlg, kOther);
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    // Gives the width of Cancel, so that r.right + 20 lies outside its client area.
    RECT r{};
    GetClientRect(cancel, &r);
    // Pressed on Cancel but let go outside it: no click.
    ASSERT_TRUE(platform::test_send_button(cancel, 1, 3, 3, true));
    ASSERT_TRUE(platform::test_send_motion(cancel, r.right + 20, 3));
    ASSERT_TRUE(platform::test_send_button(cancel, 1, r.right + 20, 3, false));
    ASSERT_TRUE(click_centre(other));
    ASSERT_TRUE(click_centre(GetDlgItem(dlg, kCheck)));
    // OK comes last because its click ends the dialog and destroys the other controls.
    ASSERT_TRUE(click_centre(GetDlgItem(dlg, IDOK)));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(result, IDOK);
    // Had the release outside Cancel counted as a click, IDCANCEL would be recorded first and the
    // dialog would have ended before the other clicks.
    EXPECT_EQ(script.seen(), (std::vector<Command>{kClick(kOther), kClick(kCheck), kClick(IDOK)}));
}

// The clicks go straight to the disabled windows and must leave no command and no check mark.
// Enter then ends the dialog through OK, which also lets on_end read the check box.
TEST(DialogBox, DisabledControlsIgnoreTheMouse) {
    Script script;
    script.on_init = [](HWND dlg) {
        EnableWindow(GetDlgItem(dlg, kCheck), FALSE);
        EnableWindow(GetDlgItem(dlg, kOther), FALSE);
    };
    UINT checked = 99;
    script.on_end = [&](HWND dlg) { checked = IsDlgButtonChecked(dlg, kCheck); };
    ModalRun run(&kDialog, &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(click_centre(GetDlgItem(dlg, kCheck)));
    ASSERT_TRUE(click_centre(GetDlgItem(dlg, kOther)));
    ASSERT_TRUE(press_all(dlg, {{VK_RETURN}}));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(checked, static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(script.seen(), (std::vector<Command>{kClick(IDOK)}));
}

TEST(DialogBox, AClickOpensTheListAndAClickOnAnItemPicksIt) {
    Script script;
    script.on_init = [](HWND dlg) {
        for (const char* item : {"a", "b", "c", "d", "e"}) {
            SendDlgItemMessageA(dlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        // Starts at 0, so the final 3 can only come from the click on the item.
        SendDlgItemMessageA(dlg, kList, CB_SETCURSEL, 0, 0);
    };
    int selection = -2;
    script.on_end = [&](HWND dlg) {
        selection = static_cast<int>(SendDlgItemMessageA(dlg, kList, CB_GETCURSEL, 0, 0));
    };
    ModalRun run(&kDialog, &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    HWND combo = GetDlgItem(dlg, kList);
    ASSERT_TRUE(click_centre(combo));
    HWND list = nullptr;
    // The open list is a window of its own, created on the dialog's thread some time after the
    // click, so it is polled for. The lambda also keeps the handle for the steps below.
    ASSERT_TRUE(wait_until([&] { return (list = FindWindowA("ComboLBox", nullptr)) != nullptr; }));
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT r{};
    GetClientRect(list, &r);
    // Five items in a 1-pixel frame.
    int item = (r.bottom - 2) / 5;
    // A client area lower than 7 pixels gives 0 here, and the point computed below would then miss
    // the fourth row.
    ASSERT_GT(item, 0);
    // Aims at the middle of row 3, counted from 0. With rows of 13 pixels, y is 1 + 39 + 6 = 46,
    // inside the row's 40 to 52.
    ASSERT_TRUE(platform::test_send_motion(list, r.right / 2, 1 + item * 3 + item / 2));
    ASSERT_TRUE(click(list, r.right / 2, 1 + item * 3 + item / 2));
    // Enter must not be sent while the list is open, because it would be taken as a pick and the
    // dialog would stay.
    ASSERT_TRUE(wait_until([&] { return !IsWindow(list); }));
    ASSERT_TRUE(press_all(dlg, {{VK_RETURN}}));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(selection, 3);
}

// recording_proc answers FALSE to anything but WM_INITDIALOG and WM_COMMAND, so the default dialog
// handling has to turn the close request into an IDCANCEL command.
TEST(DialogBox, CloseRequestCancels) {
    Script script;
    ModalRun run(&kDialog, &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(platform::test_send_close_request(dlg));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(IsWindow(dlg));
}

TEST(DialogBox, QuitEndsTheLoopAndIsPostedAgain) {
    Script script;
    ModalRun run(&kDialog, &script);
    // Waiting for the dialog first ensures the thread has a message queue; PostThreadMessageA
    // fails on a thread without one.
    ASSERT_NE(run.dialog(), nullptr);
    ASSERT_TRUE(PostThreadMessageA(run.thread_id(), WM_QUIT, 5, 0));
    // Neither 0 nor a button id, so the check for 0 shows that the result was written.
    INT_PTR result = -7;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(run.quit_after());
    // The code posted above must survive the dialog's own loop, so that an outer message loop
    // would still see the quit with its exit code.
    EXPECT_EQ(run.quit_code_after(), 5u);
}

TEST(DialogBox, TheOwnerIsDisabledWhileTheDialogRuns) {
    Script script;
    // Starts as the wrong answer, so the test fails if on_init does not run.
    bool owner_enabled_inside = true;
    script.on_init = [&](HWND dlg) { owner_enabled_inside = IsWindowEnabled(GetParent(dlg)) != FALSE; };
    // The last argument makes the dialog's thread create an owner window first. For a popup,
    // GetParent returns that owner.
    ModalRun run(&kDialog, &script, true);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(press_all(dlg, {{VK_ESCAPE}}));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_NE(run.owner(), nullptr);
    EXPECT_FALSE(owner_enabled_inside);
    // Sampled on the dialog's thread after the modal call returned, so it shows that the owner was
    // enabled again by then.
    EXPECT_TRUE(run.owner_enabled_after());
}

TEST(DialogBox, EndDialogDuringInitReturnsAtOnce) {
    Script script;
    // 42 is no button id, and no key is sent: the value can only come from this call, made before
    // the modal loop has handled any input.
    script.on_init = [](HWND dlg) { EndDialog(dlg, 42); };
    ModalRun run(&kDialog, &script);
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(result, 42);
}

// Covers an unregistered id as a number and as a "#" string, and a null template. The modal calls
// report failure as -1, the modeless one as a null window.
TEST(DialogBox, UnknownTemplatesFail) {
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(4321), nullptr, recording_proc, 0), -1);
    EXPECT_EQ(CreateDialogParamA(nullptr, "#4321", nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, nullptr, nullptr, recording_proc, 0), -1);
}

TEST(DialogBox, RegisteredTemplatesAreFoundByIdAndByName) {
    ASSERT_TRUE(platform::register_dialog_template(4400, &kDialog));
    EXPECT_EQ(platform::find_dialog_template(MAKEINTRESOURCE(4400)), &kDialog);
    EXPECT_EQ(platform::find_dialog_template("#4400"), &kDialog);
    // In order: no "#", no digits, trailing text, a number above the 16-bit limit of 65535, and
    // zero, which is no valid id.
    for (const char* bad : {"4400", "#", "#4400x", "#70000", "#0"}) {
        EXPECT_EQ(platform::find_dialog_template(bad), nullptr) << bad;
    }
    Script script;
    // The constructor that takes a name leads to DialogBoxParamA, so the lookup is also tried
    // through a real dialog.
    ModalRun run("#4400", &script);
    HWND dlg = run.dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(press_all(dlg, {{VK_RETURN}}));
    INT_PTR result = 0;
    ASSERT_TRUE(run.result(&result));
    EXPECT_EQ(result, IDOK);
}

}  // namespace
