/*
 * Appends fields to one byte vector, low byte first; the appending calls return the same object,
 * so a document reads as one chain. A chunk's body is built as a separate object and copied in by
 * chunk(), which works out the size, while header() takes the size as given.
 */
#pragma once
// Builds small documents byte by byte, including broken ones the writer
// would never produce.
#include <cstdint>
#include <string>
#include <vector>

#include "player/sdk/chunk_reader.h"

class ChunkBytes {
public:
    ChunkBytes& raw(const std::string& s)
    {
        m_aBytes.insert(m_aBytes.end(), s.begin(), s.end());
        return *this;
    }
    ChunkBytes& signature() { return raw(std::string(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH)); }
    ChunkBytes& u16(uint16_t v)
    {
        m_aBytes.push_back(uint8_t(v));
        m_aBytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    ChunkBytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    ChunkBytes& header(uint32_t id, uint32_t version, uint32_t size)
    {
        return u32(id).u32(version).u32(size);
    }
    // A chunk whose size matches its body.
    ChunkBytes& chunk(uint32_t id, uint32_t version, const ChunkBytes& body)
    {
        header(id, version, uint32_t(12 + body.size()));
        m_aBytes.insert(m_aBytes.end(), body.m_aBytes.begin(), body.m_aBytes.end());
        return *this;
    }
    // The count has 16 bits and no terminator follows: "ab" becomes 02 00 'a' 'b'.
    ChunkBytes& text(const std::string& s) { return u16(uint16_t(s.size())).raw(s); }

    size_t size() const { return m_aBytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_aBytes; }

private:
    std::vector<uint8_t> m_aBytes;
};
