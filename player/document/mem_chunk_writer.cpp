/*
 * Builds a chunked document in a growing byte vector: open stores the signature, begin_chunk and
 * end_chunk bracket the writes and may nest, and close ends the container. m_aOpenChunks is a
 * stack of header offsets, popped by end_chunk to fill in sizes. A failure does not stop later
 * writes; m_iState keeps the first one.
 */
#include "player/document/mem_chunk_writer.h"

#include <cstring>
#include <limits>

#include "player/sdk/chunk_reader.h"

namespace {

// Low byte first whatever the host's byte order: 0x1000 becomes 00 10 00 00.
void put_u32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace

int MemChunkWriterC::fail(int code)
{
    if (!m_iState)
        m_iState = code;
    return code;
}

int MemChunkWriterC::open(const char* signature, int signature_length)
{
    if (m_bOpen)
        return CHUNK_NONE;
    if (signature_length < 0 || (!signature && signature_length > 0))
        return CHUNK_ERROR;
    m_aData.clear();
    if (signature_length > 0)
        m_aData.assign(signature, signature + signature_length);
    m_aOpenChunks.clear();
    m_iState = 0;
    m_bOpen = true;
    return CHUNK_OK;
}

int MemChunkWriterC::close()
{
    if (!m_bOpen)
        return CHUNK_NONE;
    m_bOpen = false;
    // A chunk left open still has the size 0 in its header.
    if (!m_aOpenChunks.empty())
        fail(CHUNK_ERROR);
    m_aOpenChunks.clear();
    return m_iState;
}

void MemChunkWriterC::begin_chunk(uint32_t id, uint32_t version)
{
    if (!m_bOpen) {
        fail(CHUNK_NONE);
        return;
    }
    // An offset rather than a pointer, because m_aData may move its bytes as it grows.
    m_aOpenChunks.push_back(m_aData.size());
    uint8_t header[12];
    put_u32(header, id);
    put_u32(header + 4, version);
    put_u32(header + 8, 0);  // filled in by end_chunk
    m_aData.insert(m_aData.end(), header, header + sizeof header);
}

void MemChunkWriterC::end_chunk()
{
    if (!m_bOpen || m_aOpenChunks.empty()) {
        fail(CHUNK_ERROR);
        return;
    }
    const size_t start = m_aOpenChunks.back();
    m_aOpenChunks.pop_back();
    // Includes the 12 header bytes and nested chunks: 4 bytes of data give a size of 16.
    const size_t size = m_aData.size() - start;
    if (size > std::numeric_limits<uint32_t>::max()) {
        fail(CHUNK_ERROR);
        return;
    }
    put_u32(m_aData.data() + start + 8, uint32_t(size));
}

int MemChunkWriterC::write(const void* data, uint32_t byte_count)
{
    if (!m_bOpen || m_aOpenChunks.empty())
        return fail(CHUNK_NONE);
    if (byte_count == 0)
        return CHUNK_OK;
    if (!data)
        return fail(CHUNK_ERROR);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_aData.insert(m_aData.end(), bytes, bytes + byte_count);
    return CHUNK_OK;
}

int MemChunkWriterC::write_string(const char* text)
{
    if (!m_bOpen || m_aOpenChunks.empty())
        return fail(CHUNK_NONE);
    const size_t length = text ? std::strlen(text) : 0;
    if (length > 0xFFFF)
        return fail(CHUNK_ERROR);
    // A length of 300 is stored as 2C 01; no terminator follows the text.
    const uint8_t prefix[2] = {uint8_t(length), uint8_t(length >> 8)};
    m_aData.insert(m_aData.end(), prefix, prefix + 2);
    if (length)
        m_aData.insert(m_aData.end(), text, text + length);
    return CHUNK_OK;
}
