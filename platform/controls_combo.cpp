// "ComboBox" (drop-down lists) and its list window "ComboLBox".
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls_internal.h"
#include "platform/dialogs.h"
#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/system_metrics.h"
#include "platform/window_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

// Implements the closed drop-down field and the popup list it opens. The combo's state holds the
// items, the selection and the highlighted item; the list window keeps just the combo's handle and
// reaches that state through it. open_list creates the popup and close_list destroys it, whether
// the cause is a key, a click, lost focus or a message. While the list is open, keys and mouse
// move the highlight, and a pick turns it into the selection on closing. Changes by the user are
// reported to the parent, those made by CB_SETCURSEL are not.
constexpr const char* kListClass = "ComboLBox";
// Function key codes are consecutive, so three after F1 is F4.
constexpr WPARAM kKeyF4 = VK_F1 + 3;

struct ComboState {
    const DialogFont* m_pFont = nullptr;
    std::vector<std::string> m_aItems;
    // Index into m_aItems, or -1 when nothing is selected.
    int m_iSelection = -1;
    // The list window while the list is open, and its highlighted item.
    HWND m_hList = nullptr;
    // Starts at the selection when the list opens and moves apart from it until a pick; -1 while
    // closed.
    int m_iHot = -1;
    // The height the control was made with: closed field plus open list.
    int m_iFullHeight = 0;
};

const DialogFont& font_of(const ComboState* s) { return s && s->m_pFont ? *s->m_pFont : *default_dialog_font(); }

// Room for the 2-pixel sunken edge and a margin above and below the text: a font 13 high gives a
// field of 21 and, in item_height, list rows of 15.
int field_height(const DialogFont& font) { return font.height() + 8; }
int item_height(const DialogFont& font) { return font.height() + 2; }
int count_of(const ComboState* s) { return static_cast<int>(s->m_aItems.size()); }

// --- the list window: a popup with a 1-pixel frame around the items ---

struct ListState {
    HWND m_hCombo = nullptr;
};

// Null when either window has no state, which the callers check for.
ComboState* combo_of_list(HWND list) {
    ListState* l = control_state<ListState>(list);
    return l ? control_state<ComboState>(l->m_hCombo) : nullptr;
}

void paint_list(HWND list, Canvas& c) {
    c.fill(RECT{0, 0, c.width(), c.height()}, kFieldColour);
    c.frame(RECT{0, 0, c.width(), c.height()}, kTextColour);
    ComboState* s = combo_of_list(list);
    if (!s) {
        return;
    }
    const DialogFont& font = font_of(s);
    int h = item_height(font);
    for (int i = 0; i < count_of(s); ++i) {
        // Rows start below the 1-pixel frame: with rows 15 high, item 0 covers y 1 to 15 and item
        // 1 covers 16 to 30. item_at does the reverse sum, so the two must change together.
        RECT r{1, 1 + i * h, c.width() - 1, 1 + (i + 1) * h};
        bool hot = i == s->m_iHot;
        if (hot) {
            c.fill(r, kSelectionColour);
        }
        RECT text{r.left + 2, r.top, r.right - 2, r.bottom};
        c.text_in(text, s->m_aItems[static_cast<size_t>(i)], font, false, false,
                  hot ? kSelectionTextColour : kTextColour);
    }
}

int item_at(HWND list, LPARAM at) {
    ComboState* s = combo_of_list(list);
    if (!s) {
        return -1;
    }
    RECT r;
    GetClientRect(list, &r);
    int x = GET_X_LPARAM(at);
    int y = GET_Y_LPARAM(at);
    // The top and bottom frame pixels belong to no item. Testing y first also keeps y - 1 from
    // going negative in the division.
    if (x < r.left || x >= r.right || y < r.top + 1 || y >= r.bottom - 1) {
        return -1;
    }
    int i = (y - 1) / item_height(font_of(s));
    // Space below the last item counts as a miss.
    return i < count_of(s) ? i : -1;
}

void close_list(HWND combo, ComboState* s, bool pick);

LRESULT CALLBACK list_proc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NCCREATE: {
            auto* l = new ListState;
            // open_list passes the combo's handle as the creation parameter, so the list knows its
            // combo before its first paint.
            l->m_hCombo = static_cast<HWND>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
            attach_control_state(list, l);
            return TRUE;
        }
        case WM_NCDESTROY:
            free_control_state<ListState>(list);
            return 0;
        case WM_PAINT:
            paint_window(list, paint_list);
            return 0;
        case kPaintIntoDrawable:
            return paint_into_drawable(list, wparam, paint_list);
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEMOVE: {
            ComboState* s = combo_of_list(list);
            int i = item_at(list, lparam);
            // Leaving the items keeps the last highlight, so Enter can still pick it.
            if (s && i >= 0 && i != s->m_iHot) {
                s->m_iHot = i;
                InvalidateRect(list, nullptr, FALSE);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            ListState* l = control_state<ListState>(list);
            ComboState* s = combo_of_list(list);
            int i = item_at(list, lparam);
            if (l && s && i >= 0) {
                s->m_iHot = i;
                // Closing destroys this very window and its ListState, so the handle is passed by
                // value and neither is touched afterwards.
                close_list(l->m_hCombo, s, true);
            }
            return 0;
        }
        default:
            return DefWindowProcA(list, message, wparam, lparam);
    }
}

// Drop-down lists are never managed by a window manager.
void set_override_redirect(HWND hwnd) {
    Display* dpy = x11::display();
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    if (!dpy || !w || !w->xwin) {
        return;
    }
    XSetWindowAttributes attrs{};
    // X consults this flag when a window is mapped, so it has to be set before the list is shown.
    attrs.override_redirect = True;
    XChangeWindowAttributes(dpy, w->xwin, CWOverrideRedirect, &attrs);
    XFlush(dpy);
}

// --- the combo box ---

void select(HWND combo, ComboState* s, int index, bool notify) {
    // Picking the item that is already selected sends no CBN_SELCHANGE.
    if (index == s->m_iSelection) {
        return;
    }
    // Stored before the notice, so the parent's handler reads the new index with CB_GETCURSEL.
    s->m_iSelection = index;
    InvalidateRect(combo, nullptr, FALSE);
    if (notify) {
        notify_parent(combo, CBN_SELCHANGE);
    }
}

void open_list(HWND combo, ComboState* s) {
    if (s->m_hList || !window_enabled(combo)) {
        return;
    }
    // Sent before the list is measured, so items the parent adds in its handler are counted in the
    // height.
    notify_parent(combo, CBN_DROPDOWN);
    const DialogFont& font = font_of(s);
    RECT field;
    GetWindowRect(combo, &field);
    // What the full height leaves below the field, but at least one row: made 100 high with a
    // field of 21, the control has 79 for the list.
    int available = std::max(s->m_iFullHeight - (field.bottom - field.top), item_height(font));
    // With 79 pixels and rows of 15, five rows fit; three items cut that to 3, and the height
    // becomes 3 * 15 + 2 = 47 with the frame. An empty list still shows one blank row.
    int shown = std::clamp(available / item_height(font), 1, std::max(count_of(s), 1));
    int height = shown * item_height(font) + 2;
    HWND owner = GetParent(combo);
    // Climbs past child windows, so the popup is owned by the top-level window above the combo.
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) {
        owner = GetParent(owner);
    }
    HWND list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kListClass, "", WS_POPUP, field.left,
                                field.bottom, field.right - field.left, height, owner, nullptr, nullptr, combo);
    if (!list) {
        return;
    }
    s->m_hList = list;
    s->m_iHot = s->m_iSelection;
    set_override_redirect(list);
    // Shown without activation, so the focus stays with the combo; losing it would close the list
    // through WM_KILLFOCUS.
    ShowWindow(list, SW_SHOWNA);
    BringWindowToTop(list);
    InvalidateRect(combo, nullptr, FALSE);
}

void close_list(HWND combo, ComboState* s, bool pick) {
    if (!s->m_hList) {
        return;
    }
    HWND list = s->m_hList;
    // Cleared before DestroyWindow and the notices, so a nested close_list call returns at once
    // and the list is not destroyed twice.
    s->m_hList = nullptr;
    // Saved here because the state is reset before the pick is applied.
    int hot = s->m_iHot;
    s->m_iHot = -1;
    DestroyWindow(list);
    InvalidateRect(combo, nullptr, FALSE);
    notify_parent(combo, CBN_CLOSEUP);
    // The range is tested after CBN_CLOSEUP, since the parent's handler may have changed the
    // items.
    if (pick && hot >= 0 && hot < count_of(s)) {
        select(combo, s, hot, true);
    }
}

void paint_combo(HWND combo, Canvas& c) {
    const ComboState* s = control_state<ComboState>(combo);
    const DialogFont& font = font_of(s);
    bool enabled = window_enabled(combo);
    bool focused = GetFocus() == combo;
    bool open = s && s->m_hList;
    RECT all{0, 0, c.width(), c.height()};
    c.fill(all, kFaceColour);
    c.sunken_edge(all);
    RECT inner{2, 2, c.width() - 2, c.height() - 2};
    c.fill(inner, enabled ? kFieldColour : kFaceColour);
    // In a very narrow control the arrow button shrinks to the interior's width.
    int arrow = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), inner.right - inner.left);
    RECT button{inner.right - arrow, inner.top, inner.right, inner.bottom};
    c.fill(button, kFaceColour);
    if (open) {
        c.frame(button, kShadowColour);
    } else {
        c.raised_edge(button);
    }
    // The arrow moves one pixel right and down while open, to go with the pressed look of its
    // button.
    int centre = (button.left + button.right) / 2 + (open ? 1 : 0);
    int top = (button.top + button.bottom) / 2 - 1 + (open ? 1 : 0);
    c.triangle_down(centre, top, 3, enabled ? kTextColour : kGreyTextColour);
    RECT text{inner.left + 1, inner.top + 1, button.left - 1, inner.bottom - 1};
    bool has_text = s && s->m_iSelection >= 0 && s->m_iSelection < count_of(s);
    // The closed field shows the highlight itself; once open, the list shows it instead.
    if (focused && !open && enabled) {
        c.fill(text, kSelectionColour);
        c.focus_frame(text);
    }
    if (has_text) {
        RECT t{text.left + 2, text.top, text.right - 1, text.bottom};
        c.text_in(t, s->m_aItems[static_cast<size_t>(s->m_iSelection)], font, false, !enabled,
                  focused && !open ? kSelectionTextColour : kTextColour);
    }
}

// Sizes the control to its closed field for the font; the rest of the
// height it was made with is the open list's.
void fit_to_font(HWND combo, ComboState* s) {
    RECT r;
    GetClientRect(combo, &r);
    // The field never exceeds the height the control was made with. Starting from that height, not
    // the current one, lets a later, larger font make the field grow again.
    int height = std::min(field_height(font_of(s)), std::max(s->m_iFullHeight, 1));
    if (r.bottom != height) {
        SetWindowPos(combo, nullptr, 0, 0, r.right, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Returns the new item's index, or CB_ERR when the position is outside 0 to count. Null text is
// stored as an empty string.
LRESULT insert(HWND combo, ComboState* s, WPARAM where, LPARAM text) {
    int count = count_of(s);
    int index = static_cast<int>(static_cast<INT_PTR>(where));
    // Position -1 means the end, which is how CB_ADDSTRING appends.
    if (index == -1) {
        index = count;
    }
    if (index < 0 || index > count) {
        return CB_ERR;
    }
    const char* str = reinterpret_cast<const char*>(text);
    s->m_aItems.insert(s->m_aItems.begin() + index, str ? str : "");
    // Keeps the same string selected: with item 2 selected, an insertion at 1 moves the selection
    // to 3. No selection, -1, is below every valid index and stays.
    if (s->m_iSelection >= index) {
        ++s->m_iSelection;
    }
    InvalidateRect(combo, nullptr, FALSE);
    if (s->m_hList) {
        InvalidateRect(s->m_hList, nullptr, FALSE);
    }
    return index;
}

void key_down(HWND combo, ComboState* s, WPARAM vk, bool alt) {
    int count = count_of(s);
    // Alt with F4 is left out, so that combination does not toggle the list. Closing this way
    // picks the highlighted item, as Enter does.
    if ((vk == kKeyF4 && !alt) || (alt && (vk == VK_DOWN || vk == VK_UP))) {
        if (s->m_hList) {
            close_list(combo, s, true);
        } else {
            open_list(combo, s);
        }
        return;
    }
    if (s->m_hList) {
        if (vk == VK_RETURN) {
            close_list(combo, s, true);
            return;
        }
        if (vk == VK_ESCAPE) {
            // Escape drops the highlight and leaves the selection as it was.
            close_list(combo, s, false);
            return;
        }
    }
    // Tested after the opening and closing keys, which also work on an empty list. Below, count -
    // 1 is then a valid index.
    if (count == 0) {
        return;
    }
    // One set of movement keys serves both cases: the highlight while open, the selection while
    // closed.
    int current = s->m_hList ? s->m_iHot : s->m_iSelection;
    int next = current;
    switch (vk) {
        case VK_UP:
        case VK_LEFT:
            // With no current item, either direction goes to the first; otherwise the ends hold,
            // without wrapping round.
            next = current < 0 ? 0 : std::max(current - 1, 0);
            break;
        case VK_DOWN:
        case VK_RIGHT:
            next = current < 0 ? 0 : std::min(current + 1, count - 1);
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = count - 1;
            break;
        default:
            return;
    }
    if (s->m_hList) {
        s->m_iHot = next;
        InvalidateRect(s->m_hList, nullptr, FALSE);
    } else {
        // A closed combo reports each step to the parent at once, while moves in the open list
        // wait for the pick.
        select(combo, s, next, true);
    }
}

LRESULT CALLBACK combo_proc(HWND combo, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* s = new ComboState;
        // Taken here because fit_to_font soon shrinks the window to its field, and the requested
        // height would be lost.
        s->m_iFullHeight = reinterpret_cast<CREATESTRUCTA*>(lparam)->cy;
        attach_control_state(combo, s);
        return TRUE;
    }
    ComboState* s = control_state<ComboState>(combo);
    if (!s) {
        return DefWindowProcA(combo, message, wparam, lparam);
    }
    bool enabled = window_enabled(combo);
    switch (message) {
        case WM_CREATE:
            fit_to_font(combo, s);
            return 0;
        case WM_DESTROY:
            // The popup belongs to the top-level window, not to the combo, so it is destroyed
            // here. The parent gets no CBN_CLOSEUP on this path.
            if (s->m_hList) {
                HWND list = s->m_hList;
                s->m_hList = nullptr;
                DestroyWindow(list);
            }
            return 0;
        case WM_NCDESTROY:
            free_control_state<ComboState>(combo);
            return 0;
        case WM_PAINT:
            paint_window(combo, paint_combo);
            return 0;
        case kPaintIntoDrawable:
            return paint_into_drawable(combo, wparam, paint_combo);
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFONT:
            s->m_pFont = dialog_font_of(reinterpret_cast<HFONT>(wparam));
            // Fitted even when no repaint is asked for, since the field height follows the font.
            fit_to_font(combo, s);
            if (lparam) {
                InvalidateRect(combo, nullptr, FALSE);
            }
            return 0;
        case WM_GETFONT:
            return s->m_pFont ? reinterpret_cast<LRESULT>(s->m_pFont->handle) : 0;
        case WM_GETDLGCODE: {
            // While open, Enter and Esc are the list's; Tab still moves on.
            bool list_key = s->m_hList && (wparam == VK_RETURN || wparam == VK_ESCAPE);
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (list_key ? DLGC_WANTMESSAGE : 0);
        }
        case WM_SETFOCUS:
            note_control_focus(combo);
            InvalidateRect(combo, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            close_list(combo, s, false);
            InvalidateRect(combo, nullptr, FALSE);
            return 0;
        case WM_CANCELMODE:
            close_list(combo, s, false);
            return 0;
        case WM_ENABLE:
            if (!wparam) {
                close_list(combo, s, false);
            }
            return 0;
        case WM_LBUTTONDOWN:
            if (!enabled) {
                return 0;
            }
            SetFocus(combo);
            if (s->m_hList) {
                // A second click on the field closes the list without picking.
                close_list(combo, s, false);
            } else {
                open_list(combo, s);
            }
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (enabled) {
                key_down(combo, s, wparam, message == WM_SYSKEYDOWN);
            }
            return 0;
        case WM_CHAR:
            return 0;
        case CB_ADDSTRING:
            return insert(combo, s, static_cast<WPARAM>(-1), lparam);
        case CB_INSERTSTRING:
            return insert(combo, s, wparam, lparam);
        case CB_GETCOUNT:
            return count_of(s);
        case CB_GETCURSEL:
            return s->m_iSelection;
        case CB_SETCURSEL: {
            int index = static_cast<int>(static_cast<INT_PTR>(wparam));
            bool valid = index >= 0 && index < count_of(s);
            // An index out of range, -1 included, clears the selection and answers CB_ERR. The
            // parent is not notified.
            select(combo, s, valid ? index : -1, false);
            return valid ? index : CB_ERR;
        }
        case CB_GETLBTEXT:
        case CB_GETLBTEXTLEN: {
            int index = static_cast<int>(static_cast<INT_PTR>(wparam));
            if (index < 0 || index >= count_of(s)) {
                return CB_ERR;
            }
            const std::string& text = s->m_aItems[static_cast<size_t>(index)];
            if (message == CB_GETLBTEXT) {
                char* out = reinterpret_cast<char*>(lparam);
                if (!out) {
                    return CB_ERR;
                }
                // Copies the terminating zero as well, so the caller's buffer must hold one more
                // than the length returned by CB_GETLBTEXTLEN.
                std::memcpy(out, text.c_str(), text.size() + 1);
            }
            return static_cast<LRESULT>(text.size());
        }
        case CB_RESETCONTENT:
            // Closed first, so no list stays open over items that are gone.
            close_list(combo, s, false);
            s->m_aItems.clear();
            s->m_iSelection = -1;
            InvalidateRect(combo, nullptr, FALSE);
            return 0;
        case CB_SHOWDROPDOWN:
            if (wparam) {
                open_list(combo, s);
            } else {
                close_list(combo, s, false);
            }
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return s->m_hList ? TRUE : FALSE;
        default:
            return DefWindowProcA(combo, message, wparam, lparam);
    }
}

}  // namespace

bool register_combo_class() {
    WNDCLASSA list{};
    list.style = CS_SAVEBITS;
    list.lpfnWndProc = list_proc;
    list.cbWndExtra = sizeof(void*);
    list.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    list.lpszClassName = kListClass;
    WNDCLASSA wc{};
    wc.style = CS_PARENTDC;
    wc.lpfnWndProc = combo_proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_COMBOBOXA;
    // Both classes must register, because open_list creates its popup from the list class.
    return register_class_without_gl(&list) != 0 && register_class_without_gl(&wc) != 0;
}

}  // namespace platform
