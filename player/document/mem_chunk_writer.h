#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/sdk/chunk_writer.h"

// Writes a chunked document into memory, in the format the chunk readers
// read. Writes outside any chunk are refused (CHUNK_NONE), as the readers
// refuse to read there. The first failure is kept and returned by close.
class MemChunkWriterC : public ChunkWriterI {
public:
    MemChunkWriterC() = default;
    MemChunkWriterC(const MemChunkWriterC&) = delete;
    MemChunkWriterC& operator=(const MemChunkWriterC&) = delete;
    ~MemChunkWriterC() override = default;

    // Starts a new container; what an earlier one wrote is dropped.
    int open(const char* signature, int signature_length) override;
    // CHUNK_NONE when not open; CHUNK_ERROR when chunks are still open or an
    // earlier write failed. The bytes stay readable either way.
    int close() override;
    void begin_chunk(uint32_t id, uint32_t version) override;
    void end_chunk() override;
    int write(const void* data, uint32_t byte_count) override;
    // A text longer than 65535 characters gives CHUNK_ERROR and writes
    // nothing; null is written as the empty text.
    int write_string(const char* text) override;

    const uint8_t* data() const { return m_aData.data(); }
    size_t size() const { return m_aData.size(); }
    const std::vector<uint8_t>& bytes() const { return m_aData; }

private:
    int fail(int code);

    std::vector<uint8_t> m_aData;
    std::vector<size_t> m_aOpenChunks;  // offsets of the open chunks' headers
    bool m_bOpen = false;
    int m_iState = 0;
};
