/*
 * Keeps device pointers in the order they were added and finds them by a linear scan or by index.
 * Each stored pointer is released once, on removal or at destruction, so a device obtained from a
 * lookup is only borrowed.
 */
#include "player/sdk/device_registry.h"

DeviceRegistryC::DeviceRegistryC() = default;

DeviceRegistryC::~DeviceRegistryC()
{
    std::vector<DevicePartC*> devices;
    // With the member emptied first, a device that queries the registry during its release finds
    // no released pointer there.
    devices.swap(m_aDevices);
    for (DevicePartC* device : devices)
        device->release();
}

DevicePartC* DeviceRegistryC::get_by_super_class(SuperClassIdC super_class_id)
{
    for (DevicePartC* device : m_aDevices) {
        if (device->get_super_class_id() == super_class_id)
            return device;
    }
    return nullptr;
}

DevicePartC* DeviceRegistryC::get_by_class_id(const ClassIdC& class_id)
{
    for (DevicePartC* device : m_aDevices) {
        if (device->get_class_id() == class_id)
            return device;
    }
    return nullptr;
}

void DeviceRegistryC::add_device(DevicePartC* device)
{
    if (device)
        m_aDevices.push_back(device);
}

void DeviceRegistryC::remove_device(const ClassIdC& class_id)
{
    for (auto it = m_aDevices.begin(); it != m_aDevices.end(); ++it) {
        if ((*it)->get_class_id() == class_id) {
            DevicePartC* device = *it;
            // Erased before the release, so the list never holds a released pointer. The erase
            // invalidates `it`, hence the immediate return.
            m_aDevices.erase(it);
            device->release();
            return;
        }
    }
}

int DeviceRegistryC::get_device_count() { return static_cast<int>(m_aDevices.size()); }

DevicePartC* DeviceRegistryC::get_device(int index)
{
    if (index < 0 || index >= get_device_count())
        return nullptr;
    return m_aDevices[static_cast<size_t>(index)];
}
