#pragma once
// The CgFX effects of a player document, as the engine's CgFX state uses
// them. The runtime that implements them is a plug-in of its own; nothing
// in this product implements these interfaces.
#include <cstdint>

#include "player/sdk/importable.h"

// One parameter of an effect, filled by the effect.
struct CgFXParameterDesc {
    const char* name;        // may be null
    std::uint32_t index;     // the handle of every other call on the effect
    const char* semantic;    // may be null
    std::uint32_t base_type; // 1: 1-byte elements, 5: a block of bytes, else 4-byte elements
    std::uint32_t dims[4];   // 0 where a dimension is absent
    std::uint32_t byte_size;
    std::uint32_t reserved;
};

class CgFXEffectI {
public:
    virtual ~CgFXEffectI() = default;
    // Negative results are failures.
    virtual std::int32_t get_parameter_count(std::uint32_t* count) = 0;
    virtual std::int32_t get_parameter_desc(std::uint32_t number, CgFXParameterDesc* desc) = 0;
    virtual std::int32_t get_value(std::uint32_t index, void* destination, std::uint32_t byte_count) = 0;
    virtual std::int32_t set_value(std::uint32_t index, const void* source, std::uint32_t byte_count) = 0;
    // Starts one draw and writes its number of passes.
    virtual std::int32_t begin(std::uint32_t* pass_count, std::uint32_t flags) = 0;
    virtual std::int32_t pass(std::uint32_t pass_number) = 0;
    virtual std::int32_t end() = 0;
};

// The importable of an effect file (super-class CGFX_SUPER_CLASS).
class CgFXImportableI : public ImportableI {
public:
    static constexpr std::uint32_t CGFX_SUPER_CLASS = 0x10ABC000;
    virtual CgFXEffectI* get_effect() = 0;
};
