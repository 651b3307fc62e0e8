#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_buffer_objects.h"
#include "engine/core/tsg_object.h"

TSG_TYPE_RECORD(TsgSmartDataContainer, TsgObject);

// Reference-counted array shared between geometries; it can mirror its array
// in a buffer object when the buffer objects it is handed
// (tsg_buffer_objects.h) are offered, and always works from memory without.
// A buffer is deleted through the buffer objects that made it.
class TsgSmartDataContainer : public TsgObject {
public:
    enum BufferType : std::int32_t { BUFFER_NONE = 0, BUFFER_STATIC = 1, BUFFER_DYNAMIC = 2 };
    // Arrays smaller than this stay in memory.
    static constexpr std::size_t MIN_BUFFER_BYTES = 4096;

    ~TsgSmartDataContainer() override;

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;

    // Address of the first element, none when empty.
    virtual const void* GetData() const = 0;
    virtual std::size_t GetByteSize() const = 0;
    virtual std::size_t GetElementSize() const = 0;
    // Copies every element byte to the destination; answers the byte size.
    virtual std::size_t CopyData(void* pDestination) const = 0;
    // Copies one element; an index outside the array throws out_of_range.
    virtual void GetElement(int iIndex, void* pOut) const = 0;
    // None for pBuffers keeps the array in memory.
    virtual bool CreateBuffer(TsgBufferObjects* pBuffers);
    virtual void DeleteBuffer();
    // A static buffer whose array was written since it was made is made
    // again first, so what GL reads through it is the array as it stands.
    virtual bool BindBuffer(TsgBufferObjects* pBuffers);
    virtual bool UnbindBuffer(TsgBufferObjects* pBuffers);
    virtual std::uint32_t GetBufferHandle() const { return m_uBufferHandle; }
    // None (offset 0 in the bound buffer) with a buffer object, else the array.
    virtual const void* GetDrawPointer() const;

    std::int32_t GetBufferType() const { return m_iBufferType; }
    void SetBufferType(std::int32_t iType) { m_iBufferType = iType; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    TsgSmartDataContainer() = default;

private:
    // The element array for indices, the array otherwise.
    TsgBufferObjects::Target GetBufferTarget() const;
    // True when the buffer bound for a draw is this container's.
    bool BufferInUse() const;
    // True when the array holds the bytes the static buffer was made from.
    bool HoldsUploaded() const;

    std::int32_t m_iBufferType = BUFFER_NONE;
    std::uint32_t m_uBufferHandle = 0;
    // The buffer objects that made the buffer; none without one.
    TsgBufferObjects* m_pBuffers = nullptr;
    // What a static buffer was made from: the array can be written through
    // any reference to it, so a bind compares instead of trusting a mark.
    std::vector<std::uint8_t> m_aUploaded;
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgSmartDataContainer)

#include "engine/core/tsg_smart_data_containers.h"
