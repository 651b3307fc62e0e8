// Control messages, painting and the modeless dialog manager, on the test
// thread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialog_test_template.h"
#include "platform/bitmaps.h"
#include "platform/system_metrics.h"
#include "platform/test_window_pixels.h"
#include "platform/window_internal.h"
#include "platform/x11_display.h"

using namespace dialog_test;

namespace {

// A copy of a window's pixels, stored row by row from the top. With a width of 100, at(3, 2) reads
// index 203; there is no bounds check, so callers stay within width and height.
struct Painting {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Painting painting_of(HWND hwnd) {
    Painting p;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(platform::test_window_painting(hwnd, &p.width, &p.height, &p.pixels));
    return p;
}

// Creates a fresh modeless dialog for each test and offers short ways to send messages to its
// controls. The dialog procedure gets m_script through the init parameter, and the tests read the
// recorded commands back from m_script.seen().
class DialogControls : public ::testing::Test {
protected:
    void SetUp() override {
        m_hDlg = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, recording_proc,
                                            reinterpret_cast<LPARAM>(&m_script));
        ASSERT_NE(m_hDlg, nullptr);
    }
    void TearDown() override {
        // Also covers a SetUp that failed and left the handle null.
        if (IsWindow(m_hDlg)) {
            DestroyWindow(m_hDlg);
        }
        // The bitmap source is not tied to the dialog, so it would otherwise still be set in the
        // next test.
        platform::set_bitmap_source(nullptr);
    }
    HWND item(WORD id) { return GetDlgItem(m_hDlg, id); }
    LRESULT send(WORD id, UINT message, WPARAM w = 0, LPARAM l = 0) {
        return SendDlgItemMessageA(m_hDlg, id, message, w, l);
    }
    // Inserts before the given index; the default of -1 means append in CB_INSERTSTRING. Returns
    // the new item's index or CB_ERR.
    LRESULT add(const char* text, WPARAM at = static_cast<WPARAM>(-1)) {
        return send(kList, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text));
    }
    std::string item_text(int index) {
        // Asks for the length first; a negative answer means a bad index and becomes "<err>", so
        // tests can compare plain strings.
        LRESULT n = send(kList, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
        if (n < 0) {
            return "<err>";
        }
        // The length leaves out the terminator that CB_GETLBTEXT writes, so the buffer is one
        // larger and is cut back afterwards: "b" needs 2 bytes and ends up with size 1.
        std::string out(static_cast<size_t>(n) + 1, '\0');
        send(kList, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(out.data()));
        out.resize(static_cast<size_t>(n));
        return out;
    }
    // Runs the thread's messages through the dialog manager until `done`.
    bool pump_until(const std::function<bool()>& done, int ms = 5000) {
        DWORD start = GetTickCount();
        while (!done()) {
            // The unsigned subtraction stays right when the tick count wraps. It is checked on
            // each round, so a steady flow of messages cannot hold off the timeout.
            if (static_cast<int>(GetTickCount() - start) > ms) {
                return false;
            }
            MSG m;
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                // The dialog manager gets the message first. Only what it refuses is dispatched
                // here, otherwise a key would be handled twice.
                if (!IsDialogMessageA(m_hDlg, &m)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
            } else {
                // Gives up the processor briefly while the queue is empty.
                Sleep(1);
            }
        }
        return true;
    }

    // The dialog was given this object's address, so it has to live until TearDown has destroyed
    // the dialog.
    Script m_script;
    HWND m_hDlg = nullptr;
};

TEST_F(DialogControls, TheDialogAndItsControlsTakeTheScreensDefaultVisual) {
    // So a dialog shown before the device starts needs no GL visual (a GL
    // window's colormap is one of its own).
    Display* dpy = platform::x11::display();
    const int screen = platform::x11::screen();
    for (HWND hwnd : {m_hDlg, item(IDOK), item(kOther), item(kCheck), item(kList), item(kProgress), item(kText),
                      item(kPicture)}) {
        ASSERT_NE(hwnd, nullptr);
        auto w = platform::find_window(hwnd);
        // Looks up the platform's own record of the window, which holds the X window that the
        // attributes are read from.
        ASSERT_TRUE(w && w->xwin);
        XWindowAttributes attrs{};
        ASSERT_NE(XGetWindowAttributes(dpy, w->xwin, &attrs), 0);
        EXPECT_EQ(XVisualIDFromVisual(attrs.visual), XVisualIDFromVisual(DefaultVisual(dpy, screen)));
        EXPECT_EQ(attrs.depth, DefaultDepth(dpy, screen));
        EXPECT_EQ(attrs.colormap, DefaultColormap(dpy, screen));
    }
}

TEST_F(DialogControls, ListKeepsItemsInInsertionOrder) {
    // The list grows as b, then b d, then a b d, then a b c d. Index 5 lies past the end of four
    // items and must add nothing, which the count confirms.
    EXPECT_EQ(add("b"), 0);
    EXPECT_EQ(send(kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("d")), 1);
    EXPECT_EQ(add("a", 0), 0);
    EXPECT_EQ(add("c", 2), 2);
    EXPECT_EQ(add("x", 5), CB_ERR);
    EXPECT_EQ(send(kList, CB_GETCOUNT), 4);
    EXPECT_EQ(item_text(0) + item_text(1) + item_text(2) + item_text(3), "abcd");
    EXPECT_EQ(item_text(4), "<err>");
    EXPECT_EQ(item_text(-1), "<err>");
}

TEST_F(DialogControls, ListSelectionFollowsInsertionsAndRejectsBadIndexes) {
    EXPECT_EQ(send(kList, CB_GETCURSEL), CB_ERR);
    add("b");
    add("c");
    // Selects "c" at index 1; the insertion at 0 then pushes it to index 2.
    EXPECT_EQ(send(kList, CB_SETCURSEL, 1), 1);
    add("a", 0);
    EXPECT_EQ(send(kList, CB_GETCURSEL), 2) << "the selected item moved down";
    // Three items have the indexes 0 to 2, so 3 is the first bad one.
    EXPECT_EQ(send(kList, CB_SETCURSEL, 3), CB_ERR);
    EXPECT_EQ(send(kList, CB_GETCURSEL), CB_ERR) << "a bad index clears the selection";
    // Selects an item again so that the next line has something to clear. Index -1 is the regular
    // way to clear the selection, yet the answer is CB_ERR there too.
    EXPECT_EQ(send(kList, CB_SETCURSEL, 0), 0);
    EXPECT_EQ(send(kList, CB_SETCURSEL, static_cast<WPARAM>(-1)), CB_ERR);
    EXPECT_EQ(send(kList, CB_GETCURSEL), CB_ERR);
    // Gives the reset a selection to drop along with the items.
    send(kList, CB_SETCURSEL, 1);
    send(kList, CB_RESETCONTENT);
    EXPECT_EQ(send(kList, CB_GETCOUNT), 0);
    EXPECT_EQ(send(kList, CB_GETCURSEL), CB_ERR);
    EXPECT_TRUE(m_script.seen().empty()) << "no notifications for changes by messages";
}

TEST_F(DialogControls, CheckBoxesKeepTheirCheckPushButtonsHaveNone) {
    EXPECT_EQ(IsDlgButtonChecked(m_hDlg, kCheck), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_TRUE(CheckDlgButton(m_hDlg, kCheck, BST_CHECKED));
    EXPECT_EQ(send(kCheck, BM_GETCHECK), BST_CHECKED);
    send(kCheck, BM_SETCHECK, BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(m_hDlg, kCheck), static_cast<UINT>(BST_UNCHECKED));
    // This one is a push button: it takes the message but stays unchecked.
    send(kOther, BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(send(kOther, BM_GETCHECK), BST_UNCHECKED);
    EXPECT_FALSE(CheckDlgButton(m_hDlg, 999, BST_CHECKED));
    // BM_CLICK is a click: it toggles an automatic box and notifies.
    send(kCheck, BM_CLICK);
    EXPECT_EQ(send(kCheck, BM_GETCHECK), BST_CHECKED);
    // One single entry also shows that the earlier changes through BM_SETCHECK and CheckDlgButton
    // sent no notification.
    EXPECT_EQ(m_script.seen(), (std::vector<Command>{{kCheck, BN_CLICKED}}));
}

TEST_F(DialogControls, ProgressBarClampsToItsRange) {
    EXPECT_EQ(send(kProgress, PBM_GETPOS), 0);
    // PBM_SETPOS answers with the position before the change. So 150 returns 50 and is stored as
    // 100, and -5 returns that 100 and is stored as 0.
    EXPECT_EQ(send(kProgress, PBM_SETPOS, 50), 0);
    EXPECT_EQ(send(kProgress, PBM_SETPOS, 150), 50);
    EXPECT_EQ(send(kProgress, PBM_GETPOS), 100);
    EXPECT_EQ(send(kProgress, PBM_SETPOS, static_cast<WPARAM>(-5)), 100);
    EXPECT_EQ(send(kProgress, PBM_GETPOS), 0);
    send(kProgress, PBM_SETPOS, 70);
    // The answer is the old range, low limit in the low word and high limit in the high word. The
    // position 70 lies above the new limit and becomes 20.
    EXPECT_EQ(send(kProgress, PBM_SETRANGE, 0, MAKELPARAM(10, 20)), MAKELONG(0, 100));
    EXPECT_EQ(send(kProgress, PBM_GETPOS), 20) << "the position moves into the new range";
    EXPECT_EQ(send(kProgress, PBM_SETPOS, 15), 20);
    EXPECT_EQ(send(kProgress, PBM_GETPOS), 15);
    EXPECT_EQ(send(kProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 100)), MAKELONG(10, 20));
}

// The last column of the middle row that differs from the empty bar.
int filled_to(const Painting& empty, const Painting& p) {
    // Both paintings are read at the same coordinates, so they must have the same size.
    int y = p.height / 2;
    // Stays -1 when no column differs, which stands for an empty bar.
    int last = -1;
    for (int x = 0; x < p.width; ++x) {
        if (p.at(x, y) != empty.at(x, y)) {
            last = x;
        }
    }
    return last;
}

TEST_F(DialogControls, ProgressBarFillsItsShareOfTheBar) {
    HWND bar = item(kProgress);
    Painting empty = painting_of(bar);
    ASSERT_GT(empty.width, 40);
    // Compares the empty bar with itself, to prove the helper reports nothing when nothing is
    // filled.
    EXPECT_EQ(filled_to(empty, empty), -1);
    // The bar's inside starts 2 pixels in; blocks leave gaps of 2 pixels.
    int inside = empty.width - 4;
    for (int percent : {10, 34, 50, 100}) {
        send(kProgress, PBM_SETPOS, static_cast<WPARAM>(percent));
        int end = filled_to(empty, painting_of(bar));
        // Adding 50 rounds the share to the nearest pixel, and the -1 turns a width into the last
        // column. With 146 pixels inside, 34 percent gives 50 pixels and column 51.
        int expected = 2 + (inside * percent + 50) / 100 - 1;
        EXPECT_LE(end, expected) << percent;
        // The share may end inside a gap, which leaves the last painted column up to 2 pixels
        // short.
        EXPECT_GE(end, expected - 2) << percent;
    }
    send(kProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 200));
    send(kProgress, PBM_SETPOS, 50);
    int end = filled_to(empty, painting_of(bar));
    // Position 50 of 200 is a quarter, and the + 2 rounds the division by 4. The 146 pixels give
    // 37 and column 38, so the fill must follow the range and not the bare position.
    int quarter = 2 + (inside + 2) / 4 - 1;
    EXPECT_LE(end, quarter);
    EXPECT_GE(end, quarter - 2);
}

// A 2 x 2 bitmap: red, green / blue, white.
const uint32_t kQuads[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
// Answers only for the id used by the template's picture. The pixels it hands out are a constant
// array, so the pointer stays valid after the call.
bool quads_source(WORD id, platform::BitmapPixels* out) {
    if (id != kPictureResource) {
        return false;
    }
    *out = platform::BitmapPixels{2, 2, kQuads};
    return true;
}

TEST_F(DialogControls, PictureDrawsNothingUntilItsBitmapExists) {
    Painting dialog = painting_of(m_hDlg);
    // The dialog's corner serves as the background colour that an empty picture control must show
    // throughout.
    uint32_t background = dialog.at(0, 0);
    Painting none = painting_of(item(kPicture));
    ASSERT_FALSE(none.pixels.empty());
    for (uint32_t px : none.pixels) {
        ASSERT_EQ(px, background);
    }
    EXPECT_EQ(send(kPicture, STM_GETIMAGE, IMAGE_BITMAP), 0);
    // The resource source may come after the dialog was made.
    platform::set_bitmap_source(quads_source);
    // No message was sent since the source was set, so the control has to look for its bitmap
    // again when it is painted.
    Painting p = painting_of(item(kPicture));
    int w = p.width;
    int h = p.height;
    // The quarter points are the centres of the four scaled pixels. Paintings carry no alpha, so
    // 0xFFFF0000 in the source reads back as 0xFF0000.
    EXPECT_EQ(p.at(w / 4, h / 4), 0xFF0000u);
    EXPECT_EQ(p.at(3 * w / 4, h / 4), 0x00FF00u);
    EXPECT_EQ(p.at(w / 4, 3 * h / 4), 0x0000FFu);
    EXPECT_EQ(p.at(3 * w / 4, 3 * h / 4), 0xFFFFFFu);
    EXPECT_EQ(p.at(0, 0), 0xFF0000u) << "scaled to the whole control";
    EXPECT_EQ(p.at(w - 1, h - 1), 0xFFFFFFu);
}

// The same picture under another resource id, so that this test's bitmap
// never is the template's (bitmaps of resources stay for the process).
constexpr WORD kOtherResource = 79;
bool other_quads_source(WORD id, platform::BitmapPixels* out) {
    if (id != kOtherResource) {
        return false;
    }
    *out = platform::BitmapPixels{2, 2, kQuads};
    return true;
}

TEST_F(DialogControls, SetImageReplacesTheBitmap) {
    platform::set_bitmap_source(other_quads_source);
    HBITMAP quads = LoadBitmapA(nullptr, MAKEINTRESOURCE(kOtherResource));
    ASSERT_NE(quads, nullptr);
    // "#79" is the string form of the integer id 79, so both calls name the same resource.
    EXPECT_EQ(LoadBitmapA(nullptr, "#79"), quads) << "one bitmap per resource";
    // The source returns false for 78, and that must come out as a null handle.
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCE(78)), nullptr);
    send(kPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(quads));
    EXPECT_EQ(reinterpret_cast<HBITMAP>(send(kPicture, STM_GETIMAGE, IMAGE_BITMAP)), quads);
    EXPECT_EQ(painting_of(item(kPicture)).at(0, 0), 0xFF0000u);
    // STM_SETIMAGE returns the bitmap it replaces. Setting null removes the picture, and the
    // control shows the dialog's background again.
    EXPECT_EQ(reinterpret_cast<HBITMAP>(send(kPicture, STM_SETIMAGE, IMAGE_BITMAP, 0)), quads);
    EXPECT_EQ(send(kPicture, STM_GETIMAGE, IMAGE_BITMAP), 0);
    EXPECT_EQ(painting_of(item(kPicture)).at(0, 0), painting_of(m_hDlg).at(0, 0));
}

// Offers width 0 for id 1 and width 100000 for other ids, with a single pixel behind them. The
// size has to be refused before any pixels are read, since the array is far too short for it.
bool bad_source(WORD id, platform::BitmapPixels* out) {
    static const uint32_t one = 0;
    *out = platform::BitmapPixels{id == 1 ? 0 : 100000, 1, &one};
    return true;
}

TEST(Bitmaps, SourcesWithImpossibleSizesGiveNoBitmap) {
    platform::set_bitmap_source(bad_source);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCE(2)), nullptr);
    // A name without "#" is no integer id, and a source can only be asked by number.
    EXPECT_EQ(LoadBitmapA(nullptr, "picture"), nullptr);
    platform::set_bitmap_source(nullptr);
}

const uint32_t kSmall[7 * 5] = {};
// Answers for any id; the test uses only the size of 7 by 5, not the colours.
bool small_source(WORD, platform::BitmapPixels* out) {
    *out = platform::BitmapPixels{7, 5, kSmall};
    return true;
}

TEST(Bitmaps, APictureWithoutRealSizeTakesTheBitmapsSize) {
    platform::set_bitmap_source(small_source);
    // The template asks for 80 by 40 dialog units, but the control must end up at the bitmap's 7
    // by 5 pixels.
    static const platform::DialogControlTemplate controls[] = {
        {"Static", 5, "#9", static_cast<DWORD>(SS_BITMAP | WS_VISIBLE), 0, 2, 2, 80, 40}};
    static const platform::DialogTemplate dialog{static_cast<DWORD>(WS_POPUP), 0, 0, 0, 100, 60, "", nullptr, 0,
                                                 controls, 1};
    // Created without a dialog procedure, since the test only looks at the control's size.
    HWND dlg = CreateDialogIndirectParamA(nullptr, &dialog, nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    RECT r{};
    GetClientRect(GetDlgItem(dlg, 5), &r);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 5);
    DestroyWindow(dlg);
    platform::set_bitmap_source(nullptr);
}

TEST_F(DialogControls, StaticTextIsSetAndDrawn) {
    char text[16] = "?";
    EXPECT_EQ(GetDlgItemTextA(m_hDlg, kText, text, sizeof text), 4u);
    EXPECT_STREQ(text, "text");
    // An unknown id returns 0 and still writes an empty string, so the "text" from the call before
    // must be gone.
    EXPECT_EQ(GetDlgItemTextA(m_hDlg, 999, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    uint32_t background = painting_of(m_hDlg).at(0, 0);
    // Counts the pixels that differ from the background; each comparison adds 0 or 1.
    auto inked = [&] {
        int n = 0;
        for (uint32_t px : painting_of(item(kText)).pixels) {
            n += px != background;
        }
        return n;
    };
    ASSERT_TRUE(SetDlgItemTextA(m_hDlg, kText, ""));
    EXPECT_EQ(inked(), 0);
    // Wide letters leave plenty of ink, so the threshold of 8 pixels does not hang on the exact
    // font.
    ASSERT_TRUE(SetDlgItemTextA(m_hDlg, kText, "MMMM"));
    EXPECT_GT(inked(), 8);
    // A size of 3 has room for two characters and the terminator, which the returned length leaves
    // out.
    EXPECT_EQ(GetDlgItemTextA(m_hDlg, kText, text, 3), 2u) << "cut to the buffer";
    EXPECT_STREQ(text, "MM");
}

TEST_F(DialogControls, DisablingTheFocusedControlTakesTheFocus) {
    HWND check = item(kCheck);
    EXPECT_EQ(GetFocus(), check) << "WM_INITDIALOG answered TRUE: the first tab stop";
    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // worked. That is why the first call gives FALSE and the next two give TRUE.
    EXPECT_FALSE(EnableWindow(check, FALSE)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(check));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(check, FALSE)) << "was disabled";
    EXPECT_TRUE(EnableWindow(check, TRUE));
    EXPECT_TRUE(IsWindowEnabled(check));
    EXPECT_FALSE(EnableWindow(nullptr, TRUE));
}

TEST_F(DialogControls, ControlsArePlacedInDialogUnits) {
    // Adjusting an empty rectangle leaves just the frame, with left and top at zero or below.
    // Subtracting them moves from the window's corner to the client area's: an outer left of 100
    // and a frame left of -3 give 103.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(m_hDlg, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(m_hDlg, GWL_EXSTYLE)));
    RECT outer{};
    GetWindowRect(m_hDlg, &outer);
    POINT origin{outer.left - frame.left, outer.top - frame.top};
    RECT client{};
    GetClientRect(m_hDlg, &client);
    RECT size{0, 0, kDialog.cx, kDialog.cy};
    ASSERT_TRUE(MapDialogRect(m_hDlg, &size));
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    for (const platform::DialogControlTemplate& c : kControls) {
        // Holds dialog units at first; MapDialogRect turns them into pixels in place. Both edges
        // are mapped and the size is their difference.
        RECT expected{c.x, c.y, c.x + c.cx, c.y + c.cy};
        MapDialogRect(m_hDlg, &expected);
        RECT r{};
        GetWindowRect(item(c.id), &r);
        EXPECT_EQ(r.left - origin.x, expected.left) << c.id;
        EXPECT_EQ(r.top - origin.y, expected.top) << c.id;
        EXPECT_EQ(r.right - r.left, expected.right - expected.left) << c.id;
        // A drop-down list's template height includes the opened list, so the closed control is
        // compared separately.
        if (c.id != kList) {
            EXPECT_EQ(r.bottom - r.top, expected.bottom - expected.top) << c.id;
        } else {
            EXPECT_LT(r.bottom - r.top, expected.bottom - expected.top) << "the closed list is shorter";
        }
    }
}

TEST_F(DialogControls, ModelessKeysGoThroughIsDialogMessage) {
    // Space toggles the check box, which has the focus from the start. The two tabs end on kOther,
    // and Return then clicks that button because it has the focus.
    ASSERT_TRUE(press_all(m_hDlg, {{VK_SPACE}, {VK_TAB}, {VK_TAB}, {VK_RETURN}}));
    // Keys arrive through the message queue, so the test waits for the commands instead of reading
    // them at once.
    ASSERT_TRUE(pump_until([&] { return m_script.seen().size() >= 2; }));
    EXPECT_EQ(m_script.seen(), (std::vector<Command>{{kCheck, BN_CLICKED}, {kOther, BN_CLICKED}}));
    EXPECT_EQ(IsDlgButtonChecked(m_hDlg, kCheck), static_cast<UINT>(BST_CHECKED));
    ASSERT_TRUE(press_all(m_hDlg, {{VK_ESCAPE}}));
    ASSERT_TRUE(pump_until([&] { return m_script.seen().size() >= 3; }));
    // EndDialog hides a modeless dialog; it stays until destroyed.
    EXPECT_TRUE(IsWindow(m_hDlg));
    EXPECT_FALSE(IsWindowVisible(m_hDlg));
}

TEST_F(DialogControls, IsDialogMessageLeavesOtherWindowsMessages) {
    HWND other = make_owner_window();
    ASSERT_NE(other, nullptr);
    // Filled in by hand and not queued, so IsDialogMessageA is tested alone. A window outside the
    // dialog and a null window must both be refused.
    MSG m{};
    m.hwnd = other;
    m.message = WM_KEYDOWN;
    m.wParam = VK_RETURN;
    EXPECT_FALSE(IsDialogMessageA(m_hDlg, &m));
    m.hwnd = nullptr;
    EXPECT_FALSE(IsDialogMessageA(m_hDlg, &m));
    // The message is now for a control of this dialog, but the focus is still on the check box.
    // Return therefore clicks the default button, IDOK, and not kOther.
    m.hwnd = item(kOther);
    EXPECT_TRUE(IsDialogMessageA(m_hDlg, &m));
    EXPECT_EQ(m_script.seen(), (std::vector<Command>{{IDOK, BN_CLICKED}}));
    DestroyWindow(other);
}

}  // namespace
