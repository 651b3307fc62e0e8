/*
 * Turns bitmap resource ids into handles and handles into pixels. LoadBitmapA looks for the id
 * among those already loaded, otherwise asks the registered source, copies the pixels and files
 * them under a new handle. One mutex guards the source and both maps, but is released while the
 * source runs.
 */
#include "platform/bitmaps.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/state_internal.h"

namespace platform {
namespace {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct Tables {
    std::mutex mutex;
    BitmapSource source = nullptr;
    std::map<WORD, HBITMAP> by_id;
    std::map<uintptr_t, Bitmap> bitmaps;
};

Tables& tables() {
    // Allocated once and never destroyed, so pixels can still be used during process exit.
    static auto* t = new Tables;
    return *t;
}

// Largest side we accept from a source: keeps the size arithmetic in range.
constexpr int kMaxSide = 16384;

}  // namespace

void set_bitmap_source(BitmapSource source) {
    std::lock_guard<std::mutex> lock(tables().mutex);
    tables().source = source;
}

bool bitmap_pixels(HBITMAP bitmap, BitmapPixels* out) {
    std::lock_guard<std::mutex> lock(tables().mutex);
    auto it = tables().bitmaps.find(handle_value(bitmap));
    if (it == tables().bitmaps.end() || !out) {
        return false;
    }
    *out = BitmapPixels{it->second.width, it->second.height, it->second.pixels.data()};
    return true;
}

}  // namespace platform

using namespace platform;

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR lpBitmapName) {
    WORD id = 0;
    if (!resource_id_of(lpBitmapName, &id)) {
        return nullptr;
    }
    Tables& t = tables();
    BitmapSource source;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.by_id.find(id);
        if (it != t.by_id.end()) {
            return it->second;
        }
        // Copied out so the callback runs unlocked and may itself call into this module.
        source = t.source;
    }
    BitmapPixels found{0, 0, nullptr};
    if (!source || !source(id, &found) || !found.pixels || found.width <= 0 || found.height <= 0 ||
        found.width > kMaxSide || found.height > kMaxSide) {
        return nullptr;
    }
    Bitmap copy;
    copy.width = found.width;
    copy.height = found.height;
    copy.pixels.assign(found.pixels, found.pixels + static_cast<size_t>(found.width) * found.height);
    std::lock_guard<std::mutex> lock(t.mutex);
    // Another thread may have loaded the same id meanwhile; its handle wins and this copy is
    // dropped.
    auto it = t.by_id.find(id);
    if (it != t.by_id.end()) {
        return it->second;
    }
    HBITMAP handle = handle_from_value<HBITMAP>(next_handle_value());
    t.bitmaps.emplace(handle_value(handle), std::move(copy));
    t.by_id[id] = handle;
    return handle;
}
