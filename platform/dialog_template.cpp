/*
 * Keeps a process-wide map from resource id to dialog template. Registration stores the caller's
 * pointer under an id; lookup turns a name into an id through resource_id_of and searches the map,
 * with one mutex guarding both.
 */
#include "platform/dialog_template.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {
namespace {

// Allocated on first use and not destroyed, so static initialisers and exit code can use it.
std::mutex& table_mutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::map<WORD, const DialogTemplate*>& table() {
    static auto* t = new std::map<WORD, const DialogTemplate*>;
    return *t;
}

}  // namespace

bool resource_id_of(LPCSTR name, WORD* id) {
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    if (value < 0x10000) {
        *id = static_cast<WORD>(value);
        return value != 0;
    }
    // A digit must follow the sign, since strtoul alone would also accept spaces or a minus; "#12"
    // gives 12, "#12a" fails.
    if (name[0] != '#' || name[1] < '0' || name[1] > '9') {
        return false;
    }
    char* end = nullptr;
    unsigned long n = std::strtoul(name + 1, &end, 10);
    if (*end != '\0' || n == 0 || n > 0xFFFF) {
        return false;
    }
    *id = static_cast<WORD>(n);
    return true;
}

bool register_dialog_template(WORD id, const DialogTemplate* dialog) {
    if (!dialog) {
        return false;
    }
    std::lock_guard<std::mutex> lock(table_mutex());
    table()[id] = dialog;
    return true;
}

const DialogTemplate* find_dialog_template(LPCSTR name) {
    WORD id = 0;
    if (!name || !resource_id_of(name, &id)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(table_mutex());
    auto it = table().find(id);
    return it == table().end() ? nullptr : it->second;
}

}  // namespace platform
