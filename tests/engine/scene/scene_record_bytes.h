#pragma once
// The spatial and node parts of hand-made node records, field by field.

#include <cstdint>
#include <vector>

#include "tests/engine/core/tsg_stream_bytes.h"

// Untouched transforms, visible, the first effect's address (none by
// default), no render states.
inline void spatialFields(StreamBytes& bytes, std::uint32_t uFirstEffect = 0)
{
    auto quaternion = [&] { bytes.F32(0).F32(0).F32(0).F32(0); };
    auto vector = [&](float f) { bytes.F32(f).F32(f).F32(f); };
    quaternion();
    vector(0);
    vector(1);
    quaternion();
    bytes.U8(1);
    quaternion();
    vector(0);
    vector(1);
    quaternion();
    bytes.U32(uFirstEffect).I32(0);
}

// Object, spatial and node parts: grow-by, child count and child links.
inline StreamBytes& nodeFields(StreamBytes& bytes, const char* sClass, std::uint32_t uAddress,
                               std::int32_t iGrowBy, const std::vector<std::uint32_t>& aChildren)
{
    bytes.Object(sClass, uAddress, "n");
    spatialFields(bytes);
    bytes.I32(iGrowBy).I32(static_cast<std::int32_t>(aChildren.size()));
    for (std::uint32_t u : aChildren) {
        bytes.U32(u);
    }
    return bytes;
}

// A leaf record of the test leaf class.
inline StreamBytes& leafFields(StreamBytes& bytes, std::uint32_t uAddress, const char* sName)
{
    bytes.Object("TsgSceneTestLeaf", uAddress, sName);
    spatialFields(bytes);
    return bytes;
}
