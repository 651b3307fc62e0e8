#pragma once
#include <cstdint>

#include "player/sdk/chunk_reader.h"

// What both chunk readers decide the same way, so that they answer the same
// code for the same bytes.
namespace chunk_rules {

inline constexpr uint32_t HEADER_SIZE = 12;

inline uint32_t u32_le(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint16_t u16_le(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Checks the header of a chunk that starts at `start` and must end by `limit`
// (the enclosing chunk's end, or the end of the data). On success fills in
// the chunk's id, version, data size and end and returns CHUNK_OK.
inline int check_header(const uint8_t* header, uint32_t start, uint32_t limit,
                        uint32_t& id, uint32_t& version, uint32_t& data_size, uint32_t& end)
{
    const uint32_t size = u32_le(header + 8);
    if (size < HEADER_SIZE)
        return CHUNK_ERROR;
    const uint64_t chunk_end = uint64_t(start) + size;
    if (chunk_end > limit)
        return CHUNK_ERROR;
    id = u32_le(header);
    version = u32_le(header + 4);
    data_size = size - HEADER_SIZE;
    end = uint32_t(chunk_end);
    return CHUNK_OK;
}

}  // namespace chunk_rules
