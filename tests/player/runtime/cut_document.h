#pragma once
// A document cut short, seen from its layout alone: the signature, then
// top-level chunks of id, version and size (u32 each, the size counting the
// 12-byte header) and their data. What the load's error list must then say.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "player/sdk/chunk_reader.h"

namespace cut_document {

struct TopChunkS {
    uint32_t id;
    uint32_t start;
    uint32_t end;
};

inline uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The top-level chunks of a whole document, in order.
inline std::vector<TopChunkS> top_chunks(const std::vector<uint8_t>& bytes)
{
    std::vector<TopChunkS> chunks;
    size_t at = DOCUMENT_SIGNATURE_LENGTH;
    while (at + 12 <= bytes.size()) {
        const uint32_t size = u32_at(bytes, at + 8);
        if (size < 12 || size > bytes.size() - at)
            break;
        chunks.push_back({u32_at(bytes, at), uint32_t(at), uint32_t(at + size)});
        at += size;
    }
    return chunks;
}

// The document's line in the load's error list when it is cut to `size`
// bytes; empty when the cut falls between two chunks (nothing is cut then).
inline std::string line_for_cut(const std::vector<TopChunkS>& chunks, uint32_t size)
{
    char line[200] = "";
    for (const TopChunkS& c : chunks) {
        if (size <= c.start || size >= c.end)
            continue;
        if (size - c.start < 12)
            std::snprintf(line, sizeof(line),
                          "- Document: a chunk header at byte %u is cut by the end of the data (byte %u)", c.start,
                          size);
        else
            std::snprintf(line, sizeof(line),
                          "- Document: chunk 0x%x at byte %u ends at byte %u, past the end of the data (byte %u)",
                          c.id, c.start, c.end, size);
    }
    return line;
}

}  // namespace cut_document
