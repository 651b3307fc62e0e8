/*
 * Hands out HDC values and maps each one to a shared DeviceContext record. Creation, lookup and
 * removal go through one table keyed by the handle's numeric value and guarded by the state mutex.
 */
#include <map>

#include "platform/dc_internal.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

std::map<uintptr_t, std::shared_ptr<DeviceContext>>& contexts() {
    // Allocated once and not freed, so the table stays usable while other static objects are being
    // destroyed at exit.
    static auto* table = new std::map<uintptr_t, std::shared_ptr<DeviceContext>>;
    return *table;
}

}  // namespace

HDC create_dc(DeviceContext::Kind kind, HWND hwnd, unsigned long drawable, int pixel_format) {
    StateLock lock(state_mutex());
    auto dc = std::make_shared<DeviceContext>();
    uintptr_t value = next_handle_value();
    dc->hdc = handle_from_value<HDC>(value);
    dc->kind = kind;
    dc->hwnd = hwnd;
    dc->drawable = drawable;
    dc->pixel_format = pixel_format;
    contexts()[value] = dc;
    return dc->hdc;
}

void destroy_dc(HDC hdc) {
    StateLock lock(state_mutex());
    contexts().erase(handle_value(hdc));
}

std::shared_ptr<DeviceContext> find_dc(HDC hdc) {
    StateLock lock(state_mutex());
    auto it = contexts().find(handle_value(hdc));
    // The caller gets shared ownership, so the record outlives a destroy_dc that runs meanwhile.
    return it == contexts().end() ? nullptr : it->second;
}

HDC screen_dc() {
    StateLock lock(state_mutex());
    static HDC screen = nullptr;
    if (!screen) {
        // create_dc locks the state mutex again on this thread, so that mutex must allow recursive
        // locking.
        screen = create_dc(DeviceContext::Kind::screen, nullptr, 0, 0);
    }
    return screen;
}

}  // namespace platform

using namespace platform;

HDC GetDC(HWND hWnd) {
    if (!hWnd) {
        return screen_dc();
    }
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    return w ? w->dc : nullptr;
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    auto dc = find_dc(hDC);
    // Nothing is freed here. The screen's record has a null window, so it matches only a null
    // hWnd.
    if (!dc || dc->kind == DeviceContext::Kind::pbuffer || dc->hwnd != hWnd) {
        return 0;
    }
    return 1;
}

HWND WindowFromDC(HDC hDC) {
    auto dc = find_dc(hDC);
    return dc ? dc->hwnd : nullptr;
}
