#pragma once
// Internal to platform/: links between contexts, pbuffers and formats.
#include "platform/gl_context.h"

namespace platform {

// A pbuffer extension function by name, or null.
PROC pbuffer_proc_address(const char* name);
// Makes the calling thread current to none when it draws to `hdc`; true
// when the device context is current on no other thread afterwards.
bool release_current_on_dc(HDC hdc);
// Fills a descriptor of a format; false for a bad index.
bool describe_format(int index, PIXELFORMATDESCRIPTOR* out);

}  // namespace platform
