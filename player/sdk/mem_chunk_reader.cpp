#include <cstring>

#include "player/sdk/chunk_reader.h"

// Everything but opening is the chunk stack of ChunkFileReaderC over the
// caller's block.

MemChunkReaderC::MemChunkReaderC(ClassRegistryC* registry) : ChunkFileReaderC(registry) {}

MemChunkReaderC::~MemChunkReaderC() = default;

int MemChunkReaderC::open(const char*, const char*, int)
{
    // A block is opened with open_memory; this reader has no file.
    return CHUNK_NONE;
}

int MemChunkReaderC::open_memory(const void* data, uint32_t data_size, const char* signature,
                                 int signature_length)
{
    if (m_pData || !data)
        return CHUNK_NONE;
    if (signature_length < 0 || (!signature && signature_length > 0) ||
        data_size < uint32_t(signature_length) ||
        (signature_length > 0 && std::memcmp(data, signature, size_t(signature_length)) != 0))
        return CHUNK_SIGNATURE;
    start(static_cast<const uint8_t*>(data), data_size, uint32_t(signature_length));
    return CHUNK_OK;
}
