#pragma once
#include <cstdint>

// Root of every player object. Closed plugin modules call these operations by
// position, so their order must not change.
class DataObjectI {
public:
    DataObjectI() = default;
    DataObjectI(const DataObjectI&) = default;
    DataObjectI& operator=(const DataObjectI&) = default;

    virtual DataObjectI* create() = 0;
    // Destroys this object through its virtual destructor.
    virtual void release();
    virtual void set_flag(uint8_t flag) { m_bFlag = flag; }
    virtual uint8_t get_flag() const { return m_bFlag; }
    virtual ~DataObjectI() = default;

    // release() that accepts null, for owners that may hold none.
    static void release(DataObjectI* object)
    {
        if (object)
            object->release();
    }

protected:
    uint8_t m_bFlag = 1;
};

inline void DataObjectI::release() { delete this; }
