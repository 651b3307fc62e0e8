#pragma once
#include <cstdint>

// Chunked writer handed to every DocObjectI::save; the exact mirror of the
// chunk readers. Chunk sizes are filled in by end_chunk.
class ChunkWriterI {
public:
    virtual ~ChunkWriterI() = default;
    // Starts the container: writes the signature. 0 on success.
    virtual int open(const char* signature, int signature_length) = 0;
    // Finishes the container; fails when chunks are still open. 0 on success.
    virtual int close() = 0;

    virtual void begin_chunk(uint32_t id, uint32_t version) = 0;
    virtual void end_chunk() = 0;
    virtual int write(const void* data, uint32_t byte_count) = 0;
    // u16 length, then the characters, no terminating zero.
    virtual int write_string(const char* text) = 0;
};
