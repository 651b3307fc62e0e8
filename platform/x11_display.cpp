/*
 * Opens the process's X connection on first need and keeps it with its screen, root window and
 * atoms. The accessors go through connection() and may open it, except display_if_open(), which
 * only reports one already open. X errors reach on_error, which puts them in a short shared list;
 * an ErrorTrap searches that list by request serial and, while it exists, keeps errors from being
 * printed.
 */
#include "platform/x11_display.h"

#include "platform/display.h"

#include <X11/XKBlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace platform::x11 {
namespace {

struct ErrorRecord {
    unsigned long serial;
    int code;
};

// Never freed, so an X error during static destruction at exit still finds it; the list below is
// kept the same way. The mutex guards that list and the trap count.
std::mutex& error_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<ErrorRecord>& recent_errors() {
    static auto* v = new std::vector<ErrorRecord>;
    return *v;
}
int& active_traps() {
    static int n = 0;
    return n;
}
// The GL library's software path tries shared-memory images and falls back
// by itself when the server refuses them; those refusals are not news.
std::atomic<int> g_shm_opcode{-1};

// Xlib's default handler ends the process on an error; this one records it and returns, so the
// program goes on.
int on_error(Display* dpy, XErrorEvent* e) {
    bool trapped;
    {
        std::lock_guard<std::mutex> lock(error_mutex());
        auto& v = recent_errors();
        // Keeps the latest 64 errors by dropping the oldest.
        if (v.size() >= 64) {
            v.erase(v.begin());
        }
        v.push_back({e->serial, e->error_code});
        trapped = active_traps() > 0;
    }
    if (!trapped && e->request_code != g_shm_opcode.load()) {
        char text[128] = {0};
        XGetErrorText(dpy, e->error_code, text, sizeof text);
        std::fprintf(stderr, "X error: %s (request %d.%d)\n", text, e->request_code, e->minor_code);
    }
    return 0;
}

std::atomic<Display*> g_open{nullptr};

struct Connection {
    Display* dpy = nullptr;
    int screen = 0;
    Window root = 0;
    Atom protocols = 0;
    Atom delete_window = 0;
};

Connection& connection() {
    // The static initialiser runs once even when threads race for it. A failed open is kept too:
    // `dpy` stays null and is not tried again.
    static Connection* c = [] {
        auto* conn = new Connection;
        // Has to come before the other Xlib calls for threads to share the connection.
        XInitThreads();
        conn->dpy = XOpenDisplay(nullptr);
        if (conn->dpy) {
            XSetErrorHandler(on_error);
            conn->screen = DefaultScreen(conn->dpy);
            conn->root = RootWindow(conn->dpy, conn->screen);
            conn->protocols = XInternAtom(conn->dpy, "WM_PROTOCOLS", False);
            conn->delete_window = XInternAtom(conn->dpy, "WM_DELETE_WINDOW", False);
            // Held keys repeat as presses only, as on the system we mirror.
            int opcode = 0;
            int first_event = 0;
            int first_error = 0;
            if (XQueryExtension(conn->dpy, "MIT-SHM", &opcode, &first_event, &first_error)) {
                g_shm_opcode.store(opcode);
            }
            // Without this mode the server sends a release before each repeated press.
            Bool supported = False;
            XkbSetDetectableAutoRepeat(conn->dpy, True, &supported);
            // Stored last, so display_if_open() never hands out a connection whose screen, root
            // and atoms are still being filled in.
            g_open.store(conn->dpy);
        }
        return conn;
    }();
    return *c;
}

}  // namespace

Display* display() { return connection().dpy; }
Display* display_if_open() { return g_open.load(); }
int screen() { return connection().screen; }
Window root() { return connection().root; }
Visual* default_visual(int* depth) {
    Display* dpy = display();
    if (!dpy) {
        *depth = 0;
        return nullptr;
    }
    *depth = DefaultDepth(dpy, screen());
    return DefaultVisual(dpy, screen());
}
Atom wm_protocols() { return connection().protocols; }
Atom wm_delete_window() { return connection().delete_window; }

ErrorTrap::ErrorTrap() : m_uFirstSerial(0) {
    Display* dpy = display();
    if (dpy) {
        // The serial of the next request marks where the trap begins; errors of earlier requests
        // have lower serials and are passed over.
        m_uFirstSerial = NextRequest(dpy);
    }
    std::lock_guard<std::mutex> lock(error_mutex());
    ++active_traps();
}

ErrorTrap::~ErrorTrap() {
    std::lock_guard<std::mutex> lock(error_mutex());
    --active_traps();
}

int ErrorTrap::sync_and_check() {
    Display* dpy = display();
    if (!dpy) {
        return 0;
    }
    // Taken before XSync so that the range ends with the caller's last request: a trap begun at 50
    // with `last` at 53 covers 50, 51 and 52.
    unsigned long last = NextRequest(dpy);
    // Waits until the server has handled those requests and their errors have gone through
    // on_error. The mutex may only be taken afterwards, because on_error locks it too and would
    // deadlock on this thread.
    XSync(dpy, False);
    std::lock_guard<std::mutex> lock(error_mutex());
    for (const ErrorRecord& r : recent_errors()) {
        if (r.serial >= m_uFirstSerial && r.serial < last) {
            return r.code;
        }
    }
    return 0;
}

}  // namespace platform::x11

std::string platform::display_failure() {
    if (x11::display()) {
        return std::string();
    }
    // What Xlib tried: $DISPLAY, or nothing at all.
    const char* name = XDisplayName(nullptr);
    if (!name || !*name) {
        return "no X display is named (DISPLAY is not set)";
    }
    return std::string("the X display \"") + name + "\" could not be opened";
}
