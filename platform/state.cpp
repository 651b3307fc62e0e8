#include "platform/state_internal.h"

#include <atomic>

namespace platform {

std::recursive_mutex& state_mutex() {
    // Never destroyed: threads may still use it while statics go away.
    static auto* m = new std::recursive_mutex;
    return *m;
}

uintptr_t next_handle_value() {
    // Even values from 0x10000 on, as window handles tend to be.
    static std::atomic<uintptr_t> next{0x10000};
    return next.fetch_add(4) + 4;
}

}  // namespace platform
