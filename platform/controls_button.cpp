// "Button": push buttons and check boxes.
#include <algorithm>

#include "platform/controls_internal.h"
#include "platform/window_internal.h"
#include "platform/dialogs.h"
#include "platform/message_queue.h"
#include "platform/paint.h"

namespace platform {
namespace {

// Runs push buttons and check boxes from one window procedure, with one state object per window,
// attached at WM_NCCREATE and freed at WM_NCDESTROY. Mouse and keyboard input first changes the
// pushed look. A release that counts as a click, or BM_CLICK, ends in click(), which toggles an
// automatic check box and then tells the parent. Painting reads the state afresh each time, so a
// change of look needs just an InvalidateRect. The default look also depends on which window has
// the focus, so a button losing it repaints its siblings too.
struct ButtonState {
    const DialogFont* m_pFont = nullptr;
    UINT m_uCheck = BST_UNCHECKED;
    // Drawn pushed in.
    bool m_bPushed = false;
    // A mouse press on it that has not been released yet.
    bool m_bTracking = false;
    // Space went down here and has not come up, so a key-up that began in another control does not
    // click.
    bool m_bSpaceDown = false;
};

DWORD type_of(HWND hwnd) { return window_style(hwnd) & BS_TYPEMASK; }

bool is_check(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }

// Accepts null state and falls back to the default font until WM_SETFONT supplies one.
const DialogFont& font_of(const ButtonState* s) { return s && s->m_pFont ? *s->m_pFont : *default_dialog_font(); }

// A push button looks default while it has the focus, and the dialog's
// default button does while no other push button has it.
bool looks_default(HWND hwnd) {
    HWND focus = GetFocus();
    if (focus == hwnd) {
        return true;
    }
    if (type_of(hwnd) != BS_DEFPUSHBUTTON) {
        return false;
    }
    if (focus && GetParent(focus) == GetParent(hwnd)) {
        // The focused sibling is asked for its dialog code. A push button answers with one of
        // these two flags and takes the default look away; a check box answers plain DLGC_BUTTON,
        // so the default button keeps it.
        LRESULT code = SendMessageA(focus, WM_GETDLGCODE, 0, 0);
        return !(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    }
    return true;
}

void paint_push(HWND hwnd, Canvas& c, const ButtonState* s) {
    RECT r{0, 0, c.width(), c.height()};
    bool enabled = window_enabled(hwnd);
    c.fill(r, kFaceColour);
    if (looks_default(hwnd) && enabled) {
        c.frame(r, kTextColour);
        // The black frame takes the outermost pixel, so the edge moves inside it: a 75 by 23
        // button continues with the rectangle 1, 1, 74, 22.
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    bool pushed = s && s->m_bPushed;
    if (pushed) {
        c.frame(r, kShadowColour);
    } else {
        c.raised_edge(r);
    }
    // The caption moves one pixel right and down while pushed; the focus frame below stays where
    // it is, as it uses r.
    RECT text = r;
    if (pushed) {
        text.left += 1;
        text.top += 1;
        text.right += 1;
        text.bottom += 1;
    }
    c.text_in(text, window_text(hwnd), font_of(s), true, !enabled);
    if (GetFocus() == hwnd) {
        c.focus_frame(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
    }
}

void paint_check(HWND hwnd, Canvas& c, const ButtonState* s) {
    RECT all{0, 0, c.width(), c.height()};
    bool enabled = window_enabled(hwnd);
    c.fill(all, kFaceColour);
    const DialogFont& font = font_of(s);
    int size = 13;
    // Centres the 13-pixel box: a height of 20 gives (20 - 13) / 2 = 3, so rows 3 to 15. A control
    // lower than the box starts it at row 0.
    int top = std::max(0, (c.height() - size) / 2);
    RECT box{0, top, size, top + size};
    c.sunken_edge(box);
    RECT inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
    // A pressed box turns face-coloured, the same as a disabled one; the mark's colour still tells
    // them apart.
    c.fill(inner, enabled && !(s && s->m_bPushed) ? kFieldColour : kFaceColour);
    if (s && s->m_uCheck == BST_CHECKED) {
        c.check_mark(box, enabled ? kTextColour : kGreyTextColour);
    }
    std::string text = window_text(hwnd);
    int text_left = size + 4;
    // One pixel is kept free at the right because the focus frame reaches one pixel beyond the
    // text.
    int text_width = std::min(font.text_width(text), c.width() - text_left - 1);
    int text_top = std::max(0, (c.height() - font.height()) / 2);
    RECT text_rect{text_left, text_top, text_left + text_width, text_top + font.height()};
    c.text_in(text_rect, text, font, false, !enabled);
    if (GetFocus() == hwnd && !text.empty()) {
        c.focus_frame(RECT{text_rect.left - 1, text_rect.top - 1, text_rect.right + 1, text_rect.bottom + 1});
    }
}

void paint_button(HWND hwnd, Canvas& c) {
    const ButtonState* s = control_state<ButtonState>(hwnd);
    if (is_check(type_of(hwnd))) {
        paint_check(hwnd, c, s);
    } else {
        paint_push(hwnd, c, s);
    }
}

void set_pushed(HWND hwnd, ButtonState* s, bool pushed) {
    // Repaints on a real change alone, so mouse moves and key repeats that leave the look as it is
    // cost nothing.
    if (s->m_bPushed != pushed) {
        s->m_bPushed = pushed;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

// The new check state is stored before the parent is told, so its handler can read it with
// BM_GETCHECK. A BS_CHECKBOX is not toggled here; its owner sets the check. The notice comes last
// because the state is not needed after it.
void click(HWND hwnd, ButtonState* s) {
    if (type_of(hwnd) == BS_AUTOCHECKBOX) {
        s->m_uCheck = s->m_uCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    notify_parent(hwnd, BN_CLICKED);
}

bool inside(HWND hwnd, LPARAM at) {
    RECT r;
    GetClientRect(hwnd, &r);
    int x = GET_X_LPARAM(at);
    int y = GET_Y_LPARAM(at);
    // Right and bottom are exclusive: in a control 75 wide, x = 74 is inside and x = 75 is not.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        attach_control_state(hwnd, new ButtonState);
        return TRUE;
    }
    ButtonState* s = control_state<ButtonState>(hwnd);
    // Without attached state, as after WM_NCDESTROY has freed it, messages get the default
    // handling.
    if (!s) {
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    bool enabled = window_enabled(hwnd);
    switch (message) {
        case WM_NCDESTROY:
            free_control_state<ButtonState>(hwnd);
            return 0;
        case WM_PAINT:
            paint_window(hwnd, paint_button);
            return 0;
        case kPaintIntoDrawable:
            return paint_into_drawable(hwnd, wparam, paint_button);
        case WM_ERASEBKGND:
            // Claims the background as erased, since both paint functions fill the whole client
            // area themselves.
            return 1;
        case WM_SETFONT:
            s->m_pFont = dialog_font_of(reinterpret_cast<HFONT>(wparam));
            if (lparam) {
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_GETFONT:
            return s->m_pFont ? reinterpret_cast<LRESULT>(s->m_pFont->handle) : 0;
        case WM_GETDLGCODE: {
            DWORD type = type_of(hwnd);
            if (type == BS_DEFPUSHBUTTON) {
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            }
            if (type == BS_PUSHBUTTON) {
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            }
            return DLGC_BUTTON;
        }
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return r;
        }
        case WM_ENABLE:
            // Disabling drops a press in progress, so the release that follows does not click.
            if (!wparam) {
                s->m_bTracking = false;
                s->m_bSpaceDown = false;
                set_pushed(hwnd, s, false);
            }
            return 0;
        case WM_SETFOCUS:
            note_control_focus(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
            s->m_bSpaceDown = false;
            // A mouse press keeps its look when the focus goes; its release decides the outcome. A
            // Space press is dropped, as the key-up will go elsewhere.
            if (!s->m_bTracking) {
                set_pushed(hwnd, s, false);
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            invalidate_push_buttons(GetParent(hwnd));
            return 0;
        case WM_LBUTTONDOWN:
            if (!enabled) {
                return 0;
            }
            SetFocus(hwnd);
            s->m_bTracking = true;
            set_pushed(hwnd, s, true);
            return 0;
        case WM_MOUSEMOVE:
            if (s->m_bTracking) {
                // Dragging off the button lifts it and dragging back pushes it in again, while the
                // press itself stays tracked.
                set_pushed(hwnd, s, (wparam & MK_LBUTTON) && inside(hwnd, lparam));
            }
            return 0;
        case WM_LBUTTONUP:
            if (!s->m_bTracking) {
                return 0;
            }
            // Tracking ends before click() runs the parent's handler, so the button is already at
            // rest if that handler sends it messages.
            s->m_bTracking = false;
            set_pushed(hwnd, s, false);
            if (enabled && inside(hwnd, lparam)) {
                click(hwnd, s);
            }
            return 0;
        case WM_KEYDOWN:
            // Key repeats arrive here again without effect, because the click waits for the
            // release.
            if (enabled && wparam == VK_SPACE) {
                s->m_bSpaceDown = true;
                set_pushed(hwnd, s, true);
            }
            return 0;
        case WM_KEYUP:
            if (wparam == VK_SPACE && s->m_bSpaceDown) {
                s->m_bSpaceDown = false;
                set_pushed(hwnd, s, false);
                if (enabled) {
                    click(hwnd, s);
                }
            }
            return 0;
        case WM_CHAR:
            return 0;
        case BM_GETCHECK:
            return is_check(type_of(hwnd)) ? s->m_uCheck : BST_UNCHECKED;
        case BM_SETCHECK:
            if (is_check(type_of(hwnd))) {
                // Any value other than BST_CHECKED clears the box. The parent is not notified of a
                // change made by message.
                UINT check = wparam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
                if (check != s->m_uCheck) {
                    s->m_uCheck = check;
                    InvalidateRect(hwnd, nullptr, FALSE);
                }
            }
            return 0;
        case BM_GETSTATE:
            return (is_check(type_of(hwnd)) ? s->m_uCheck : 0) | (s->m_bPushed ? BST_PUSHED : 0) |
                   (GetFocus() == hwnd ? BST_FOCUS : 0);
        case BM_CLICK:
            // Clicks without showing the pushed look or moving the focus.
            if (enabled) {
                click(hwnd, s);
            }
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

bool register_button_class() {
    WNDCLASSA wc{};
    wc.style = CS_PARENTDC;
    wc.lpfnWndProc = button_proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_BUTTONA;
    return register_class_without_gl(&wc) != 0;
}

}  // namespace platform
