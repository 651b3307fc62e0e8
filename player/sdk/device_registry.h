#pragma once
#include <vector>

#include "player/sdk/device_part.h"

// The player's devices, owned, in the order added. Effects call these
// operations by position: the order must not change.
class DeviceRegistryC {
public:
    DeviceRegistryC();
    DeviceRegistryC(const DeviceRegistryC&) = delete;
    DeviceRegistryC& operator=(const DeviceRegistryC&) = delete;

    // Releases every device.
    virtual ~DeviceRegistryC();
    // The first device of that super-class, or null.
    virtual DevicePartC* get_by_super_class(SuperClassIdC super_class_id);
    // The first device of that class, or null.
    virtual DevicePartC* get_by_class_id(const ClassIdC& class_id);
    // The registry owns `device` from now on; null is ignored.
    virtual void add_device(DevicePartC* device);
    // Releases and removes the first device of that class, if any.
    virtual void remove_device(const ClassIdC& class_id);
    virtual int get_device_count();
    // Null outside 0 .. count - 1.
    virtual DevicePartC* get_device(int index);

private:
    std::vector<DevicePartC*> m_aDevices;
};
