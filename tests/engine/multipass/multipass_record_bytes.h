#pragma once
// Hand-made streams of the multi-pass nodes: the node's own record written
// field by field, the objects it links saved by the engine and moved to the
// address the fixture gives them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/core/tsg_stream.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/scene/scene_record_bytes.h"

// The record of an object with no links of its own, at the address.
inline std::vector<std::uint8_t> engineRecord(TsgObject* pObject, std::uint32_t uAddress)
{
    TsgSmartPointer<TsgObject> spKeep = pObject;
    TsgStream saver;
    saver.Insert(pObject);
    std::vector<std::uint8_t> aBytes;
    EXPECT_TRUE(saver.SaveToBuffer(aBytes));
    aBytes.erase(aBytes.begin(), aBytes.begin() + TsgStream::TOP_LEVEL_MARKER_SIZE);
    std::int32_t iNameLength = 0;
    std::memcpy(&iNameLength, aBytes.data(), 4);
    std::memcpy(aBytes.data() + 4 + iNameLength, &uAddress, 4);
    return aBytes;
}

// Object, spatial and node parts of a node record at address 1 with one
// empty slot, marked top level.
inline StreamBytes& multipassNode(StreamBytes& bytes, const char* sClass)
{
    bytes.TopLevel();
    return nodeFields(bytes, sClass, 1, 1, {0});
}

// A plain node with one empty slot.
inline StreamBytes& plainNode(StreamBytes& bytes, std::uint32_t uAddress)
{
    return nodeFields(bytes, "TsgNode", uAddress, 1, {0});
}

inline StreamBytes& append(StreamBytes& bytes, const std::vector<std::uint8_t>& aRecord)
{
    return bytes.Raw(aRecord.data(), aRecord.size());
}

