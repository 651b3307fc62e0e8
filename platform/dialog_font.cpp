/*
 * Loads X core fonts for dialogs and caches them for the life of the process, by face and size and
 * again by handle. A request is first normalised into a cache key; only a miss queries the X
 * server, measures the font and gives it a handle. One mutex guards both maps.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/dialog_font_internal.h"
#include "platform/state_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

// by_face owns the fonts and by_handle only points at them. Entries are not removed, which keeps
// the raw pointers given to callers valid.
struct Fonts {
    std::mutex mutex;
    std::map<std::pair<std::string, int>, std::unique_ptr<DialogFont>> by_face;
    std::map<uintptr_t, const DialogFont*> by_handle;
};

Fonts& fonts() {
    static auto* f = new Fonts;
    return *f;
}

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// XLFD family names are lower case; anything that would break the pattern
// is left out.
std::string family_of(const char* face) {
    std::string out;
    for (const char* p = face; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Hyphens separate the fields of the pattern, and * and ? are wildcards. "Sans-Serif"
        // becomes "sansserif"; a null or fully filtered face ends up empty and skips the first
        // query.
        if (c != '-' && c != '*' && c != '?' && c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(std::tolower(c)));
        }
    }
    return out;
}

XFontStruct* query_font(Display* dpy, const std::string& family, int pixels) {
    std::string pattern = "-*-" + family + "-medium-r-normal--" + std::to_string(pixels) + "-*-*-*-*-*-iso8859-1";
    return XLoadQueryFont(dpy, pattern.c_str());
}

std::unique_ptr<DialogFont> make_font(const std::string& family, int point_size) {
    auto f = std::make_unique<DialogFont>();
    Display* dpy = x11::display();
    if (dpy) {
        // At 96 dots per inch, 9 points become 9 * 96 / 72 = 12 pixels.
        int pixels = std::max(mul_div(point_size, 96, 72), 1);
        if (!family.empty()) {
            f->xfont = query_font(dpy, family, pixels);
        }
        if (!f->xfont) {
            f->xfont = query_font(dpy, "helvetica", pixels);
        }
        if (!f->xfont) {
            f->xfont = XLoadQueryFont(dpy, "fixed");
        }
    }
    if (f->xfont) {
        f->ascent = f->xfont->ascent;
        f->descent = f->xfont->descent;
    }
    // Comes last because text_width and height read the font and metrics set above. Without a
    // font, the 52 letters measure 312 by 13.
    f->base = dialog_base_units(f->text_width(kAlphabet), f->height());
    return f;
}

}  // namespace

int DialogFont::text_width(const std::string& text) const {
    if (!xfont) {
        return static_cast<int>(text.size()) * 6;
    }
    return XTextWidth(xfont, text.c_str(), static_cast<int>(text.size()));
}

const DialogFont* load_dialog_font(const char* face, int point_size) {
    std::string family = family_of(face ? face : "");
    // Clamping before the key is built lets sizes 0 and 1 share one entry, and likewise 72 and
    // 100.
    point_size = std::clamp(point_size, 1, 72);
    Fonts& all = fonts();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto key = std::make_pair(family, point_size);
    auto it = all.by_face.find(key);
    if (it == all.by_face.end()) {
        auto f = make_font(family, point_size);
        f->handle = handle_from_value<HFONT>(next_handle_value());
        // The pointer stays good after the move below, since moving a unique_ptr does not relocate
        // the font it owns.
        all.by_handle[handle_value(f->handle)] = f.get();
        it = all.by_face.emplace(key, std::move(f)).first;
    }
    return it->second.get();
}

const DialogFont* default_dialog_font() { return load_dialog_font("helvetica", 8); }

const DialogFont* dialog_font_of(HFONT font) {
    {
        // The inner block releases this lock before the fallback, which locks the same
        // non-recursive mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(fonts().mutex);
        auto it = fonts().by_handle.find(handle_value(font));
        if (it != fonts().by_handle.end()) {
            return it->second;
        }
    }
    return default_dialog_font();
}

}  // namespace platform
