#pragma once
// Internal to platform/: X key symbols and virtual keys.
#include "platform/win_types.h"

namespace platform {

// 0 for keys without a virtual key.
WORD vk_from_keysym(unsigned long keysym);
// The unshifted key symbol of a virtual key, 0 when none.
unsigned long keysym_from_vk(WORD vk);

}  // namespace platform
