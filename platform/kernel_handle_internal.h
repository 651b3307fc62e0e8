#pragma once
// Internal to platform/: the table of kernel objects behind HANDLE values.
#include <memory>

#include "platform/win_types.h"

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // WAIT_OBJECT_0 or WAIT_TIMEOUT; objects that cannot be waited on return
    // WAIT_FAILED.
    virtual DWORD wait(DWORD milliseconds) = 0;
};

HANDLE register_kernel_object(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> find_kernel_object(HANDLE handle);

}  // namespace platform
