/*
 * Provides GDI-style font objects backed by X server fonts and turns their glyphs into GL display
 * lists. Creating a font only stores candidate X names; the first wglUseFontBitmapsA that needs it
 * opens one and keeps its id in the object. Fonts, selections and stock handles share one state
 * guarded by the state lock, which is let go while the server is asked to open a font. That call
 * therefore looks the font up again before storing the result.
 */
#include "platform/gl_font.h"

#include <GL/glx.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/dc_internal.h"
#include "platform/gl_context.h"
#include "platform/state_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

// A font as a list of X names plus the id of the one that opened. Stock fonts survive
// DeleteObject.
struct FontObject {
    // X font names to try, best first.
    std::vector<std::string> names;
    bool stock = false;
    // The opened X font, 0 until the first use.
    Font xfont = 0;
};

struct FontState {
    std::map<uintptr_t, FontObject> fonts;
    // Device context -> selected object; absent means the system font.
    std::map<uintptr_t, HGDIOBJ> selected;
    std::map<int, HGDIOBJ> stock;
};

// Never freed, so it outlasts static destruction at exit. Callers hold the state lock.
FontState& fstate() {
    static auto* s = new FontState;
    return *s;
}

HGDIOBJ add_font(FontObject font) {
    uintptr_t value = next_handle_value();
    fstate().fonts[value] = std::move(font);
    return handle_from_value<HGDIOBJ>(value);
}

// Each index gets one object on first use and the same handle afterwards, though all of them name
// the X font "fixed".
HGDIOBJ stock_font(int index) {
    auto it = fstate().stock.find(index);
    if (it != fstate().stock.end()) {
        return it->second;
    }
    FontObject font;
    font.names = {"fixed"};
    font.stock = true;
    HGDIOBJ h = add_font(std::move(font));
    fstate().stock[index] = h;
    return h;
}

// A face name as an XLFD family field: lower case, and nothing that would
// end the field or act as a wildcard.
std::string family_field(LPCSTR face) {
    // An empty result, from a null face or a forbidden character, makes CreateFontA leave out the
    // family and rely on its broader names.
    std::string out;
    for (const char* p = face; p && *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '-' || c == '*' || c == '?' || c < 0x20 || c > 0x7E) {
            return {};
        }
        out += static_cast<char>(std::tolower(c));
    }
    return out;
}

// Tries the names in order and returns the first that opens, or 0 when none does. Each try has its
// own trap, so an X error from one name doesn't reach the next.
Font open_first(Display* dpy, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        x11::ErrorTrap trap;
        XFontStruct* info = XLoadQueryFont(dpy, name.c_str());
        trap.sync_and_check();
        if (info) {
            Font id = info->fid;
            // Keeps the font open; only the description is freed.
            XFreeFontInfo(nullptr, info, 1);
            return id;
        }
    }
    return 0;
}

}  // namespace
}  // namespace platform

using namespace platform;

HFONT CreateFontA(int cHeight, int, int, int, int cWeight, DWORD bItalic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, LPCSTR pszFaceName) {
    // The sign of the height is dropped, so -16 and 16 both ask for 16 pixels, and 0 accepts any
    // size.
    std::string size = cHeight == 0 ? "*" : std::to_string(std::abs(static_cast<long>(cHeight)));
    // Weight 700, no italics and height -16 give "bold-r-*-*-16-*-*-*-*-*-iso8859-1". With the
    // face "Courier" the first name tried starts "-*-courier-bold-r".
    std::string rest = std::string(cWeight >= FW_SEMIBOLD ? "bold" : "medium") + "-" + (bItalic ? "i" : "r") +
                       "-*-*-" + size + "-*-*-*-*-*-iso8859-1";
    FontObject font;
    std::string family = family_field(pszFaceName);
    if (!family.empty()) {
        font.names.push_back("-*-" + family + "-" + rest);
    }
    font.names.push_back("-*-*-" + rest);
    // The last resort, which ignores the requested style and size.
    font.names.push_back("fixed");
    StateLock lock(state_mutex());
    return static_cast<HFONT>(add_font(std::move(font)));
}

HGDIOBJ GetStockObject(int i) {
    switch (i) {
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case SYSTEM_FIXED_FONT:
        case DEFAULT_GUI_FONT: {
            StateLock lock(state_mutex());
            return stock_font(i);
        }
        default:
            return nullptr;
    }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    StateLock lock(state_mutex());
    if (!find_dc(hdc) || !fstate().fonts.count(handle_value(h))) {
        return nullptr;
    }
    // A device context without an entry reports the system font as its previous object, so callers
    // can always select the returned handle again to restore it.
    auto [it, fresh] = fstate().selected.try_emplace(handle_value(hdc), nullptr);
    HGDIOBJ previous = fresh ? stock_font(SYSTEM_FONT) : it->second;
    it->second = h;
    return previous;
}

BOOL DeleteObject(HGDIOBJ ho) {
    Font xfont = 0;
    {
        StateLock lock(state_mutex());
        auto it = fstate().fonts.find(handle_value(ho));
        if (it == fstate().fonts.end()) {
            return FALSE;
        }
        // Deleting a stock font reports success but keeps the object, since the stock table still
        // holds its handle.
        if (it->second.stock) {
            return TRUE;
        }
        xfont = it->second.xfont;
        // Selections of this handle are left in place; wglUseFontBitmapsA finds the font gone and
        // uses the system font.
        fstate().fonts.erase(it);
    }
    if (xfont) {
        if (Display* dpy = x11::display_if_open()) {
            XUnloadFont(dpy, xfont);
        }
    }
    return TRUE;
}

BOOL wglUseFontBitmapsA(HDC hdc, DWORD first, DWORD count, DWORD listBase) {
    Display* dpy = x11::display();
    if (!dpy || !wglGetCurrentContext()) {
        return FALSE;
    }
    uintptr_t font_value = 0;
    std::vector<std::string> names;
    Font xfont = 0;
    {
        StateLock lock(state_mutex());
        if (!find_dc(hdc)) {
            return FALSE;
        }
        auto sel = fstate().selected.find(handle_value(hdc));
        HGDIOBJ h = sel != fstate().selected.end() ? sel->second : nullptr;
        if (!h || !fstate().fonts.count(handle_value(h))) {
            h = stock_font(SYSTEM_FONT);
        }
        font_value = handle_value(h);
        const FontObject& font = fstate().fonts[font_value];
        // Copied because the object may be erased by another thread once the lock is released.
        names = font.names;
        xfont = font.xfont;
    }
    bool orphan = false;
    if (!xfont) {
        // Opened outside the lock: it waits for the server.
        xfont = open_first(dpy, names);
        if (!xfont) {
            return FALSE;
        }
        StateLock lock(state_mutex());
        // The font is looked up by handle value again, as its entry may have been deleted or given
        // an id while the lock was free. Keeping an id already stored there means a font holds
        // just one open X font.
        auto it = fstate().fonts.find(font_value);
        if (it == fstate().fonts.end()) {
            // Deleted meanwhile: used once here, then closed.
            orphan = true;
        } else if (!it->second.xfont) {
            it->second.xfont = xfont;
        } else {
            // Opened by another thread meanwhile.
            XUnloadFont(dpy, xfont);
            xfont = it->second.xfont;
        }
    }
    // Glyph first + i becomes list listBase + i: with first 32 and listBase 1000, 'A' (65) is
    // drawn by list 1033.
    glXUseXFont(xfont, static_cast<int>(first), static_cast<int>(count), static_cast<int>(listBase));
    if (orphan) {
        XUnloadFont(dpy, xfont);
    }
    return TRUE;
}
