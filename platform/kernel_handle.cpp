/*
 * Keeps a process-wide table from HANDLE values to shared kernel objects, guarded by the state
 * lock. Lookups hand out a shared pointer, and waiting happens on that pointer after the lock is
 * released. A blocked waiter therefore does not hold up the table, and closing the handle
 * meanwhile does not destroy the object under it.
 */
#include "platform/kernel_handle.h"

#include <map>

#include "platform/kernel_handle_internal.h"
#include "platform/state_internal.h"

namespace platform {
namespace {

// Call with the state lock held. The table is never destroyed, so threads still running at exit
// can use it.
std::map<uintptr_t, std::shared_ptr<KernelObject>>& objects() {
    static auto* table = new std::map<uintptr_t, std::shared_ptr<KernelObject>>;
    return *table;
}

}  // namespace

HANDLE register_kernel_object(std::shared_ptr<KernelObject> object) {
    StateLock lock(state_mutex());
    uintptr_t value = next_handle_value();
    objects()[value] = std::move(object);
    return handle_from_value<HANDLE>(value);
}

std::shared_ptr<KernelObject> find_kernel_object(HANDLE handle) {
    StateLock lock(state_mutex());
    auto it = objects().find(handle_value(handle));
    return it == objects().end() ? nullptr : it->second;
}

}  // namespace platform

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto object = platform::find_kernel_object(hHandle);
    if (!object) {
        return WAIT_FAILED;
    }
    return object->wait(dwMilliseconds);
}

BOOL CloseHandle(HANDLE hObject) {
    std::shared_ptr<platform::KernelObject> object;
    {
        platform::StateLock lock(platform::state_mutex());
        auto& table = platform::objects();
        auto it = table.find(platform::handle_value(hObject));
        if (it == table.end()) {
            return FALSE;
        }
        // Moved out so that a last reference is dropped after the lock's scope ends, not under the
        // lock.
        object = std::move(it->second);
        table.erase(it);
    }
    // The object itself may outlive the handle (a running thread keeps its own).
    return TRUE;
}
