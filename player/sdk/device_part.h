#pragma once
#include <cstdint>

#include "player/sdk/class_id.h"
#include "player/sdk/data_object.h"

class ChunkFileReaderC;
class ChunkWriterI;

// Base of every device interface. Closed plugin modules call these
// operations by position: the order and the argument lists must not change.
class DevicePartC : public DataObjectI {
public:
    ~DevicePartC() override = default;

    virtual SuperClassIdC get_super_class_id() = 0;
    virtual ClassIdC get_class_id() = 0;
    virtual const char* get_class_name() = 0;
    virtual bool is_driver() { return false; }
    // The state word belongs to the implementations; the base never changes it.
    virtual uint32_t get_state() { return m_uState; }
    virtual void set_state(uint32_t state) { m_uState = state; }
    // A further interface of this device by super-class ID, or null.
    virtual DevicePartC* query_interface(SuperClassIdC /*id*/) { return nullptr; }
    virtual int save(ChunkWriterI* writer) = 0;
    // Reads the device's own data from the document's device chunk.
    virtual int load(ChunkFileReaderC* reader) = 0;

protected:
    // Zero only so that it is never read uninitialised.
    uint32_t m_uState = 0;
};
