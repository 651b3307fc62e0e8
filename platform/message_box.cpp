/*
 * Shows a modal message box drawn with plain X calls, and returns the id of the chosen button. The
 * entry point logs the text, works out the buttons and the default answer, and returns that answer
 * at once when no box can or should appear. Otherwise the box is laid out, created and driven by a
 * nested message loop. Loop and window procedure share one state object on the caller's stack: the
 * procedure stores a nonzero result, and the loop sees it, ends and destroys the window.
 */
#include "platform/message_box.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/system_metrics.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

// The rectangle is in client coordinates and stays empty until run_box lays the buttons out.
struct Button {
    int id;
    const char* label;
    RECT rect;
};

// The window holds a bare pointer to this, so it must outlive the window. A result of 0 means not
// answered yet, and pressed is -1 while no button is held down.
struct BoxState {
    std::string caption;
    std::vector<std::string> lines;
    std::vector<Button> buttons;
    size_t focus = 0;
    int pressed = -1;
    int result = 0;
    XFontStruct* font = nullptr;
};

constexpr int kMargin = 16;
constexpr int kCaptionHeight = 22;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 560;

// Never returns an empty list, since unknown types get a lone OK. The focus index and the modulo
// arithmetic on the button count rely on that.
std::vector<Button> buttons_of(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "OK", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "Abort", {}}, {IDRETRY, "Retry", {}}, {IDIGNORE, "Ignore", {}}};
        case MB_YESNOCANCEL:
            return {{IDYES, "Yes", {}}, {IDNO, "No", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_YESNO:
            return {{IDYES, "Yes", {}}, {IDNO, "No", {}}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "Retry", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_CANCELTRYCONTINUE:
            return {{IDCANCEL, "Cancel", {}}, {IDTRYAGAIN, "Try Again", {}}, {IDCONTINUE, "Continue", {}}};
        default:
            return {{IDOK, "OK", {}}};
    }
}

size_t default_index(UINT type, size_t count) {
    // The default-button flags step by 0x100, so MB_DEFBUTTON2 gives 1. An index past the last
    // button, such as MB_DEFBUTTON3 with Yes and No, falls back to the first.
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < count ? index : 0;
}

// The answer of Esc and of closing the box, 0 when it has none.
int escape_answer(const BoxState& s) {
    for (const Button& b : s.buttons) {
        if (b.id == IDCANCEL) {
            return IDCANCEL;
        }
    }
    // A lone OK counts as its own way out. Yes/No and Abort/Retry/Ignore give 0, which leaves the
    // result unset and the box open.
    return s.buttons.size() == 1 && s.buttons[0].id == IDOK ? IDOK : 0;
}

int text_width(XFontStruct* font, const std::string& text) {
    if (!font) {
        // With no font, 6 pixels per character serve as an estimate.
        return static_cast<int>(text.size()) * 6;
    }
    return XTextWidth(font, text.c_str(), static_cast<int>(text.size()));
}

// Splits at line breaks and wraps long lines at blanks (a word longer than
// a line stays whole and widens the box).
std::vector<std::string> wrap(XFontStruct* font, const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Drops the carriage return of a CR LF pair, which would otherwise be measured and drawn.
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.pop_back();
        }
        std::string line;
        size_t pos = 0;
        // The test includes the end position, so an empty paragraph still passes once and a
        // trailing blank yields an empty last word.
        while (pos <= paragraph.size()) {
            size_t blank = paragraph.find(' ', pos);
            std::string word = paragraph.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos);
            std::string longer = line.empty() ? word : line + " " + word;
            // An empty line takes any word, however wide, which guarantees progress. It also takes
            // the word without a separator, so leading blanks vanish, while double blanks inside a
            // line survive.
            if (line.empty() || text_width(font, longer) <= kMaxTextWidth) {
                line = longer;
            } else {
                out.push_back(line);
                line = word;
            }
            if (blank == std::string::npos) {
                break;
            }
            pos = blank + 1;
        }
        // Pushed even when empty: a text of "a", two line breaks and "b" gives three lines, and an
        // empty text gives one.
        out.push_back(line);
        if (end == std::string::npos) {
            return out;
        }
        start = end + 1;
    }
}

// Converts 0xRRGGBB to a pixel value for the visual's channel masks. Each channel is scaled to the
// width of its mask and moved into place: red 0xD4 with mask 0xF800 has 5 bits at shift 11, so it
// becomes 0x1A and then 0xD000.
unsigned long pixel(Visual* visual, unsigned rgb) {
    auto channel = [](unsigned long mask, unsigned value) {
        unsigned long v = value;
        int shift = 0;
        unsigned long m = mask;
        while (m && !(m & 1)) {
            m >>= 1;
            ++shift;
        }
        int bits = 0;
        while (m & 1) {
            m >>= 1;
            ++bits;
        }
        v = bits >= 8 ? v << (bits - 8) : v >> (8 - bits);
        return (v << shift) & mask;
    };
    return channel(visual->red_mask, (rgb >> 16) & 0xFF) | channel(visual->green_mask, (rgb >> 8) & 0xFF) |
           channel(visual->blue_mask, rgb & 0xFF);
}

// Asks the window itself, because its visual need not be the screen's default and the colour masks
// depend on it.
Visual* visual_of(Display* dpy, Window win) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, win, &attrs)) {
        return DefaultVisual(dpy, x11::screen());
    }
    return attrs.visual;
}

void paint(HWND hwnd, BoxState& s) {
    Display* dpy = x11::display();
    Window win = 0;
    LONG width = 0;
    LONG height = 0;
    {
        // The lock covers only the copying of the X window and its size; the drawing below runs
        // without it.
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return;
        }
        win = w->xwin;
        width = w->client_width();
        height = w->client_height();
    }
    if (!dpy || !win) {
        return;
    }
    Visual* visual = visual_of(dpy, win);
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    if (s.font) {
        XSetFont(dpy, gc, s.font->fid);
    }
    // These fallbacks and the line height must agree with run_box, which sized the box by the same
    // figures.
    int ascent = s.font ? s.font->ascent : 10;
    int line_height = s.font ? s.font->ascent + s.font->descent + 2 : 14;
    XSetForeground(dpy, gc, pixel(visual, 0xD4D0C8));
    XFillRectangle(dpy, win, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSetForeground(dpy, gc, pixel(visual, 0x0A246A));
    XFillRectangle(dpy, win, gc, 0, 0, static_cast<unsigned>(width), kCaptionHeight);
    XSetForeground(dpy, gc, pixel(visual, 0xFFFFFF));
    XDrawString(dpy, win, gc, 6, (kCaptionHeight - line_height) / 2 + ascent + 1, s.caption.c_str(),
                static_cast<int>(s.caption.size()));
    XSetForeground(dpy, gc, pixel(visual, 0x000000));
    // XDrawString takes the baseline, not the top of the text, hence the added ascent.
    int y = kCaptionHeight + kMargin + ascent;
    for (const std::string& line : s.lines) {
        XDrawString(dpy, win, gc, kMargin, y, line.c_str(), static_cast<int>(line.size()));
        y += line_height;
    }
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        const Button& b = s.buttons[i];
        int bx = b.rect.left;
        int by = b.rect.top;
        unsigned bw = static_cast<unsigned>(b.rect.right - b.rect.left);
        unsigned bh = static_cast<unsigned>(b.rect.bottom - b.rect.top);
        // A white top and left edge with a dark bottom and right edge makes the button look
        // raised.
        XSetForeground(dpy, gc, pixel(visual, 0xFFFFFF));
        XDrawLine(dpy, win, gc, bx, by, bx + static_cast<int>(bw) - 1, by);
        XDrawLine(dpy, win, gc, bx, by, bx, by + static_cast<int>(bh) - 1);
        XSetForeground(dpy, gc, pixel(visual, 0x404040));
        XDrawLine(dpy, win, gc, bx, by + static_cast<int>(bh) - 1, bx + static_cast<int>(bw) - 1,
                  by + static_cast<int>(bh) - 1);
        XDrawLine(dpy, win, gc, bx + static_cast<int>(bw) - 1, by, bx + static_cast<int>(bw) - 1,
                  by + static_cast<int>(bh) - 1);
        XSetForeground(dpy, gc, pixel(visual, 0x000000));
        if (i == s.focus) {
            // XDrawRectangle covers one pixel more than the width it is given. The outer frame
            // thus lies one pixel outside the button, and the inner one three pixels within it.
            XDrawRectangle(dpy, win, gc, bx - 1, by - 1, bw + 1, bh + 1);
            XDrawRectangle(dpy, win, gc, bx + 3, by + 3, bw - 7, bh - 7);
        }
        int tw = text_width(s.font, b.label);
        XDrawString(dpy, win, gc, bx + (static_cast<int>(bw) - tw) / 2,
                    by + (static_cast<int>(bh) - line_height) / 2 + ascent + 1, b.label,
                    static_cast<int>(std::strlen(b.label)));
    }
    XFreeGC(dpy, gc);
    // Sends the requests now, as the message loop may block next and leave them in the client's
    // buffer.
    XFlush(dpy);
}

int button_at(const BoxState& s, int x, int y) {
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        const RECT& r = s.buttons[i].rect;
        // Right and bottom edges are exclusive, so a point on them misses the button.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Finds its state through the window's user data, set from the creation parameter at WM_CREATE.
// Messages that come earlier find none and get the default handling. Answering only sets the
// result; destroying the window is left to run_box.
LRESULT CALLBACK box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return 0;
    }
    auto* s = reinterpret_cast<BoxState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!s) {
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    size_t count = s->buttons.size();
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            paint(hwnd, *s);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_KEYDOWN:
            switch (wparam) {
                case VK_RETURN:
                case VK_SPACE:
                    s->result = s->buttons[s->focus].id;
                    break;
                case VK_ESCAPE:
                    s->result = escape_answer(*s);
                    break;
                case VK_TAB:
                case VK_RIGHT:
                case VK_DOWN:
                    s->focus = (s->focus + 1) % count;
                    InvalidateRect(hwnd, nullptr, FALSE);
                    break;
                case VK_LEFT:
                case VK_UP:
                    // Adding the count first keeps the unsigned value from wrapping below 0: with
                    // three buttons, focus 0 moves to 2.
                    s->focus = (s->focus + count - 1) % count;
                    InvalidateRect(hwnd, nullptr, FALSE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_LBUTTONDOWN:
            s->pressed = button_at(*s, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
            return 0;
        case WM_LBUTTONUP: {
            int at = button_at(*s, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
            // A click counts only when pressed and released on the same button. The first test
            // rejects a press and release that both missed, where the two values are -1 alike.
            if (at >= 0 && at == s->pressed) {
                s->result = s->buttons[static_cast<size_t>(at)].id;
            }
            s->pressed = -1;
            return 0;
        }
        case WM_CLOSE:
            // Not passed to the default procedure, which would destroy the window even when the
            // box has no escape answer.
            s->result = escape_answer(*s);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

bool register_box_class() {
    // Registered once per process; a failure is remembered too and makes each later box return its
    // fallback.
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = box_proc;
        wc.lpszClassName = kMessageBoxClass;
        return register_class_without_gl(&wc) != 0;
    }();
    return registered;
}

// Needs an open display, which the caller checks. The fallback is returned when the class or
// window cannot be made, or when the loop ends without an answer.
int run_box(HWND owner, const std::string& text, BoxState& s, UINT type, int fallback) {
    Display* dpy = x11::display();
    if (!register_box_class()) {
        return fallback;
    }
    s.font = XLoadQueryFont(dpy, "fixed");
    s.lines = wrap(s.font, text);
    int line_height = s.font ? s.font->ascent + s.font->descent + 2 : 14;
    // The caption is drawn 6 pixels from the left, so 12 leaves the same space on both sides.
    int text_w = text_width(s.font, s.caption) + 12;
    for (const std::string& line : s.lines) {
        text_w = std::max(text_w, text_width(s.font, line));
    }
    int count = static_cast<int>(s.buttons.size());
    // Three buttons need 3 * 75 + 2 * 8 = 241 pixels, so with both margins the box is at least 273
    // wide.
    int buttons_w = count * kButtonWidth + (count - 1) * kButtonGap;
    int width = std::max({text_w + 2 * kMargin, buttons_w + 2 * kMargin, 200});
    // One line without a font gives 22 + 16 + 14 + 16 + 23 + 16 = 107, which puts the top of the
    // buttons at 68.
    int height = kCaptionHeight + kMargin + static_cast<int>(s.lines.size()) * line_height + kMargin + kButtonHeight +
                 kMargin;
    int bx = (width - buttons_w) / 2;
    int by = height - kMargin - kButtonHeight;
    for (Button& b : s.buttons) {
        b.rect = RECT{bx, by, bx + kButtonWidth, by + kButtonHeight};
        bx += kButtonWidth + kButtonGap;
    }
    // A box larger than the screen starts at 0, so its caption and first lines stay visible.
    int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    DWORD ex = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
    // The last argument carries the state to WM_CREATE. An owner that is not a window is dropped,
    // not passed on.
    HWND box = CreateWindowExA(ex, kMessageBoxClass, s.caption.c_str(), WS_POPUP, x, y, width, height,
                               IsWindow(owner) ? owner : nullptr, nullptr, nullptr, &s);
    if (!box) {
        if (s.font) {
            XFreeFont(dpy, s.font);
        }
        return fallback;
    }
    ShowWindow(box, SW_SHOW);
    SetForegroundWindow(box);
    bool quit = false;
    int quit_code = 0;
    // The window test ends the loop if something else destroys the box, since no answer could come
    // after that.
    while (!s.result && IsWindow(box)) {
        MSG m;
        // With no window filter, the thread's other windows keep getting their messages while the
        // box is up.
        BOOL r = GetMessageA(&m, nullptr, 0, 0);
        if (r == 0) {
            // WM_QUIT was meant for the outer loop but is consumed here, so its code is kept and
            // posted again after the cleanup.
            quit = true;
            quit_code = static_cast<int>(m.wParam);
            break;
        }
        if (r < 0) {
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // Comes before the font is freed, so no paint of this box can use a freed font.
    DestroyWindow(box);
    if (s.font) {
        XFreeFont(dpy, s.font);
    }
    if (quit) {
        PostQuitMessage(quit_code);
    }
    return s.result ? s.result : fallback;
}

bool noninteractive() {
    const char* v = std::getenv("DUSK_NONINTERACTIVE");
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace

}  // namespace platform

using namespace platform;

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    std::string text = lpText ? lpText : "";
    BoxState s;
    s.caption = lpCaption ? lpCaption : "Error";
    // Logged before any decision, so the text reaches stderr even when no box is shown.
    std::fprintf(stderr, "%s: %s\n", s.caption.c_str(), text.c_str());
    std::fflush(stderr);
    s.buttons = buttons_of(uType);
    s.focus = default_index(uType, s.buttons.size());
    // The default button's id doubles as the unattended answer: MB_YESNO with MB_DEFBUTTON2
    // returns IDNO.
    int answer = s.buttons[s.focus].id;
    if (noninteractive() || !x11::display()) {
        return answer;
    }
    return run_box(hWnd, text, s, uType, answer);
}
