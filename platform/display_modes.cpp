/*
 * Lists and switches screen modes through the X RandR extension behind the Win32 display settings
 * calls. Enumeration and change requests both start in current_list, which takes the modes from a
 * test list if one is set, else from the server. The first look at the server also records the
 * mode to go back to, so it has to come before any switch. A change request is matched against the
 * list and then carried out by switch_to. One mutex guards the shared state and is held for the
 * whole of each public call.
 */
#include "platform/display_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/x11_display.h"

namespace platform {
namespace {

struct ModeState {
    std::mutex mutex;
    bool test = false;
    std::vector<DisplayMode> test_modes;
    // Both are indexes into test_modes: the mode in use, and the one that a reset returns to.
    size_t test_current = 0;
    size_t test_start = 0;
    // Any value other than success is returned by ChangeDisplaySettingsA before it looks at the
    // request.
    LONG forced_result = DISP_CHANGE_SUCCESSFUL;
    // The server's mode when the process first looked, to go back to.
    std::optional<DisplayMode> server_start;
    // Set once the exit handler is registered, so that it is registered a single time.
    bool restore_at_exit = false;
};

ModeState& state() {
    // Not destroyed, because restore_at_exit still needs the mutex and the recorded mode while the
    // process exits.
    static auto* s = new ModeState;
    return *s;
}

bool same_mode(const DisplayMode& a, const DisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits && a.frequency == b.frequency;
}

DWORD server_bits(Display* dpy) {
    int depth = DefaultDepth(dpy, x11::screen());
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
    DWORD bits = static_cast<DWORD>(depth);
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) {
            // Depth and storage size can differ: pixels of depth 24 are commonly stored in 32
            // bits, and the mode then reports 32. The depth itself is the fallback when no format
            // matches.
            bits = static_cast<DWORD>(formats[i].bits_per_pixel);
        }
    }
    if (formats) {
        XFree(formats);
    }
    return bits;
}

// The server's modes in enumeration order and the one in use.
bool server_modes(std::vector<DisplayMode>& modes, DisplayMode& current) {
    Display* dpy = x11::display();
    if (!dpy) {
        return false;
    }
    DWORD bits = server_bits(dpy);
    int event_base = 0;
    int error_base = 0;
    XRRScreenConfiguration* conf = nullptr;
    if (XRRQueryExtension(dpy, &event_base, &error_base)) {
        conf = XRRGetScreenInfo(dpy, x11::root());
    }
    // Without RandR the screen's present size is the single mode, with frequency 0 for an unknown
    // rate.
    if (!conf) {
        current = DisplayMode{static_cast<DWORD>(DisplayWidth(dpy, x11::screen())),
                              static_cast<DWORD>(DisplayHeight(dpy, x11::screen())), bits, 0};
        modes = {current};
        return true;
    }
    int nsizes = 0;
    XRRScreenSize* sizes = XRRConfigSizes(conf, &nsizes);
    for (int i = 0; i < nsizes; ++i) {
        int nrates = 0;
        short* rates = XRRConfigRates(conf, i, &nrates);
        // A size without listed rates still gets one entry, with frequency 0, which
        // apply_server_mode takes as no rate to set.
        if (nrates == 0) {
            modes.push_back({static_cast<DWORD>(sizes[i].width), static_cast<DWORD>(sizes[i].height), bits, 0});
        }
        for (int r = 0; r < nrates; ++r) {
            modes.push_back({static_cast<DWORD>(sizes[i].width), static_cast<DWORD>(sizes[i].height), bits,
                             static_cast<DWORD>(rates[r])});
        }
    }
    Rotation rotation = 0;
    SizeID size = XRRConfigCurrentConfiguration(conf, &rotation);
    short rate = XRRConfigCurrentRate(conf);
    // The index is checked before use; outside the list, the display's own width and height stand
    // in.
    if (size < nsizes) {
        current = DisplayMode{static_cast<DWORD>(sizes[size].width), static_cast<DWORD>(sizes[size].height), bits,
                              static_cast<DWORD>(rate)};
    } else {
        current = DisplayMode{static_cast<DWORD>(DisplayWidth(dpy, x11::screen())),
                              static_cast<DWORD>(DisplayHeight(dpy, x11::screen())), bits, 0};
    }
    // The sizes and rates belong to the configuration, so it is freed after their last use.
    XRRFreeScreenConfigInfo(conf);
    // Callers enumerate by index, so the order must be stable: 640x480 at 60 comes before 640x480
    // at 75, then 800x600. Sorting also puts equal modes side by side, which std::unique needs.
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return std::tie(a.bits, a.width, a.height, a.frequency) < std::tie(b.bits, b.width, b.height, b.frequency);
    });
    modes.erase(std::unique(modes.begin(), modes.end(), same_mode), modes.end());
    if (std::none_of(modes.begin(), modes.end(), [&](const DisplayMode& m) { return same_mode(m, current); })) {
        // Keeps the mode in use in the list, so that a request for it can be matched. It goes to
        // the end, outside the sorted order.
        modes.push_back(current);
    }
    return true;
}

bool apply_server_mode(const DisplayMode& mode) {
    Display* dpy = x11::display();
    if (!dpy) {
        return false;
    }
    XRRScreenConfiguration* conf = XRRGetScreenInfo(dpy, x11::root());
    if (!conf) {
        return false;
    }
    int nsizes = 0;
    XRRScreenSize* sizes = XRRConfigSizes(conf, &nsizes);
    int index = -1;
    for (int i = 0; i < nsizes; ++i) {
        // Compares the size alone, since the server's modes all carry the same bit depth.
        if (static_cast<DWORD>(sizes[i].width) == mode.width && static_cast<DWORD>(sizes[i].height) == mode.height) {
            index = i;
        }
    }
    bool ok = false;
    if (index >= 0) {
        Rotation rotation = 0;
        // Reads the present rotation so that the switch keeps it.
        XRRConfigCurrentConfiguration(conf, &rotation);
        x11::ErrorTrap trap;
        Status status = mode.frequency
                            ? XRRSetScreenConfigAndRate(dpy, conf, x11::root(), index, rotation,
                                                        static_cast<short>(mode.frequency), CurrentTime)
                            : XRRSetScreenConfig(dpy, conf, x11::root(), index, rotation, CurrentTime);
        // X errors arrive asynchronously, so the request counts as done only when the status is
        // good and a sync shows no trapped error.
        ok = status == RRSetConfigSuccess && trap.sync_and_check() == 0;
    }
    XRRFreeScreenConfigInfo(conf);
    return ok;
}

// The list and the mode in use, from the test list or the server.
bool current_list(ModeState& s, std::vector<DisplayMode>& modes, DisplayMode& current) {
    if (s.test) {
        modes = s.test_modes;
        // An empty test list acts as a display without modes: enumeration and changes both fail.
        if (modes.empty()) {
            return false;
        }
        current = modes[s.test_current];
        return true;
    }
    if (!server_modes(modes, current)) {
        return false;
    }
    // Recorded once, at the first successful look. Callers may dereference server_start after a
    // successful return outside test mode.
    if (!s.server_start) {
        s.server_start = current;
    }
    return true;
}

void restore_at_exit() { ChangeDisplaySettingsA(nullptr, 0); }

void fill(DEVMODEA* out, const DisplayMode& m) {
    // Zeroing first also terminates the device name, since strncpy copies at most CCHDEVICENAME -
    // 1 characters.
    std::memset(out, 0, sizeof *out);
    std::strncpy(reinterpret_cast<char*>(out->dmDeviceName), "DISPLAY1", CCHDEVICENAME - 1);
    out->dmSize = sizeof *out;
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;
    out->dmBitsPerPel = m.bits;
    out->dmPelsWidth = m.width;
    out->dmPelsHeight = m.height;
    out->dmDisplayFrequency = m.frequency;
}

// Switches to `mode`, which is in the list.
bool switch_to(ModeState& s, const DisplayMode& mode, const std::vector<DisplayMode>& modes) {
    if (s.test) {
        // In test mode a switch only moves the index; the X server is not touched.
        for (size_t i = 0; i < modes.size(); ++i) {
            if (same_mode(modes[i], mode)) {
                s.test_current = i;
                return true;
            }
        }
        return false;
    }
    return apply_server_mode(mode);
}

}  // namespace

void set_test_display_modes(const DisplayMode* modes, size_t count, size_t current) {
    ModeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.test = true;
    s.test_modes.assign(modes, modes + count);
    // An index past the end is clamped to the last mode: 7 with 3 modes becomes 2. An empty list
    // gives 0.
    s.test_current = s.test_start = count ? std::min(current, count - 1) : 0;
    s.forced_result = DISP_CHANGE_SUCCESSFUL;
}

void set_test_display_change_result(LONG result) {
    ModeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Stays in force until it is set again or the test modes are set or cleared.
    s.forced_result = result;
}

void clear_test_display_modes() {
    ModeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The recorded server mode and the exit handler are kept, as they belong to the real display.
    s.test = false;
    s.test_modes.clear();
    s.forced_result = DISP_CHANGE_SUCCESSFUL;
}

}  // namespace platform

using namespace platform;

BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, DEVMODEA* lpDevMode) {
    // Only the default display, given as a null name, is supported.
    if (lpszDeviceName || !lpDevMode) {
        return FALSE;
    }
    ModeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<DisplayMode> modes;
    DisplayMode current{};
    if (!current_list(s, modes, current)) {
        return FALSE;
    }
    if (iModeNum == ENUM_CURRENT_SETTINGS) {
        fill(lpDevMode, current);
    } else if (iModeNum == ENUM_REGISTRY_SETTINGS) {
        // The mode found at the start stands for the stored settings, the same one that a null
        // change request returns to.
        fill(lpDevMode, s.test ? modes[s.test_start] : *s.server_start);
    } else if (iModeNum < modes.size()) {
        fill(lpDevMode, modes[iModeNum]);
    } else {
        // An index past the end returns FALSE, which ends a caller's enumeration loop.
        return FALSE;
    }
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* lpDevMode, DWORD dwFlags) {
    ModeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<DisplayMode> modes;
    DisplayMode current{};
    // Comes first even for a reset, because this call records the starting mode before anything is
    // switched.
    if (!current_list(s, modes, current)) {
        return DISP_CHANGE_FAILED;
    }
    if (s.forced_result != DISP_CHANGE_SUCCESSFUL) {
        return s.forced_result;
    }
    DisplayMode target;
    if (!lpDevMode) {
        target = s.test ? modes[s.test_start] : *s.server_start;
    } else {
        // Fields not flagged in dmFields keep their current values, so a request may change the
        // size alone.
        target = current;
        if (lpDevMode->dmFields & DM_PELSWIDTH) {
            target.width = lpDevMode->dmPelsWidth;
        }
        if (lpDevMode->dmFields & DM_PELSHEIGHT) {
            target.height = lpDevMode->dmPelsHeight;
        }
        if (lpDevMode->dmFields & DM_BITSPERPEL) {
            target.bits = lpDevMode->dmBitsPerPel;
        }
        // Frequencies 0 and 1 mean the default rate in this interface, so they count as not given.
        bool rate_given = (lpDevMode->dmFields & DM_DISPLAYFREQUENCY) && lpDevMode->dmDisplayFrequency > 1;
        if (rate_given) {
            target.frequency = lpDevMode->dmDisplayFrequency;
        }
        auto size_matches = [&](const DisplayMode& m) {
            return m.width == target.width && m.height == target.height && m.bits == target.bits;
        };
        // Without a rate: the current one where the size has it, else the first.
        auto it = std::find_if(modes.begin(), modes.end(),
                               [&](const DisplayMode& m) { return size_matches(m) && m.frequency == target.frequency; });
        if (it == modes.end() && !rate_given) {
            // At 1024x768 with 75, a request for 800x600 listed with 60 and 72 finds no 75 and
            // takes 60, the first in sorted order. A rate that was given explicitly gets no such
            // fallback.
            it = std::find_if(modes.begin(), modes.end(), size_matches);
        }
        if (it == modes.end()) {
            return DISP_CHANGE_BADMODE;
        }
        target = *it;
    }
    // Tested after the matching, so a test request still reports a mode that is not in the list.
    if (dwFlags & CDS_TEST) {
        return DISP_CHANGE_SUCCESSFUL;
    }
    // A request for the mode already in use succeeds without a call to the server.
    if (!same_mode(target, current) && !switch_to(s, target, modes)) {
        return DISP_CHANGE_FAILED;
    }
    // A full-screen change arranges for the starting mode to come back at normal process exit.
    // Test mode does not, since the server's mode was not changed.
    if ((dwFlags & CDS_FULLSCREEN) && !s.restore_at_exit && !s.test) {
        s.restore_at_exit = true;
        std::atexit(restore_at_exit);
    }
    return DISP_CHANGE_SUCCESSFUL;
}
