#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/sdk/cgfx_effect.h"

// Binds one parameter of a CgFX effect to storage on the engine side; owned
// by its CgFX state.
class TsgCgFXBinder {
public:
    // Storage of that many bytes (rounded up to whole words), zeroed.
    TsgCgFXBinder(const CgFXParameterDesc& kDesc, std::size_t uBytes)
        : m_kDesc(kDesc), m_auStorage((uBytes + 3) / 4, 0u), m_uBytes(uBytes)
    {
    }
    virtual ~TsgCgFXBinder() = default;
    // Address of the value storage.
    virtual void* GetValue() { return m_auStorage.data(); }

    const CgFXParameterDesc& GetDesc() const { return m_kDesc; }
    // Bytes the storage holds (the parameter's shape, whole words).
    std::size_t GetStorageSize() const { return m_auStorage.size() * 4; }
    // Bytes exchanged with the effect: the parameter's size, never more than
    // the storage holds.
    std::uint32_t GetTransferSize() const
    {
        const std::size_t uStorage = GetStorageSize();
        return static_cast<std::uint32_t>(m_kDesc.byte_size < uStorage ? m_kDesc.byte_size : uStorage);
    }
    std::size_t GetShapeSize() const { return m_uBytes; }

    bool m_bChanged = false;

private:
    CgFXParameterDesc m_kDesc;
    std::vector<std::uint32_t> m_auStorage;
    std::size_t m_uBytes;
};
