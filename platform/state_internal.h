#pragma once
// Internal to platform/: the one lock over windows, classes, queues, device
// and GL contexts, and the handle numbers they share.
//
// Rule: no window procedure runs and nothing waits while the lock is held.
#include <cstdint>
#include <mutex>

namespace platform {

std::recursive_mutex& state_mutex();
using StateLock = std::lock_guard<std::recursive_mutex>;

// A fresh handle value: never null, never -1, never reused.
uintptr_t next_handle_value();

template <class H>
H handle_from_value(uintptr_t v) {
    return reinterpret_cast<H>(v);
}
template <class H>
uintptr_t handle_value(H h) {
    return reinterpret_cast<uintptr_t>(h);
}

}  // namespace platform
