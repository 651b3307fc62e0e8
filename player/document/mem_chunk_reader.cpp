/*
 * Walks a block of chunked data in memory. After open_memory has checked the signature, callers
 * open a chunk, read its fields or nested chunks, and step out with leave_chunk or close_chunk.
 * m_aStack holds the open chunks, its top limiting reads and nested headers, and m_uPosition is
 * the offset of the next byte. m_iState is sticky: once set, the chunk and read calls return it
 * without moving until close resets it. Error texts, file patches and the class registry are left
 * to ChunkFileReaderC.
 */
#include <algorithm>
#include <cstring>

#include "player/document/chunk_rules.h"
#include "player/sdk/chunk_reader.h"

MemChunkReaderC::MemChunkReaderC(ClassRegistryC* registry) : ChunkFileReaderC(registry) {}

MemChunkReaderC::~MemChunkReaderC() { MemChunkReaderC::close(); }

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
    // Tested before any member is set, so a wrong signature leaves the reader closed. The size
    // test comes before memcmp, which would otherwise read past a short block.
    if (signature_length < 0 || (!signature && signature_length > 0) ||
        data_size < uint32_t(signature_length) ||
        (signature_length > 0 && std::memcmp(data, signature, size_t(signature_length)) != 0))
        return CHUNK_SIGNATURE;
    // The block is not copied: it has to stay alive and unchanged until close.
    m_pData = static_cast<const uint8_t*>(data);
    m_uDataSize = data_size;
    m_uEnd = data_size;
    // Offsets count from the start of the block, so a signature of 4 bytes puts the first header
    // at offset 4.
    m_uPosition = uint32_t(signature_length);
    m_aStack.clear();
    m_iDepth = 0;
    m_iState = 0;
    return CHUNK_OK;
}

int MemChunkReaderC::close()
{
    m_pData = nullptr;
    m_uDataSize = 0;
    m_uEnd = 0;
    m_uPosition = 0;
    m_aStack.clear();
    m_iDepth = 0;
    m_iState = 0;
    return CHUNK_OK;
}

int MemChunkReaderC::open_chunk()
{
    if (m_iState)
        return m_iState;
    if (!m_pData)
        return CHUNK_NONE;
    const bool nested = !m_aStack.empty();
    const uint32_t limit = nested ? m_aStack.back().end : m_uEnd;
    // Running out of room is a normal end and leaves m_iState clear, so after the last child the
    // caller can still leave the parent.
    if (m_uPosition >= limit)
        return nested ? CHUNK_END : CHUNK_END_DATA;
    if (limit - m_uPosition < chunk_rules::HEADER_SIZE) {
        if (nested) {
            // The header would cross the parent's end.
            m_iState = CHUNK_ERROR;
            return CHUNK_ERROR;
        }
        // A short header at the end of the data: consumed, not sticky.
        m_uPosition = m_uEnd;
        return CHUNK_ERROR;
    }
    const uint32_t start = m_uPosition;
    const uint8_t* header = m_pData + start;
    m_uPosition += chunk_rules::HEADER_SIZE;
    ChunkEntry entry{};
    // The limit is the parent's end for a nested chunk, so a child is checked against its parent
    // and not just against the whole block.
    if (chunk_rules::check_header(header, start, limit, entry.id, entry.version, entry.data_size,
                                  entry.end) != CHUNK_OK) {
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    m_aStack.push_back(entry);
    m_iDepth = int(m_aStack.size());
    return CHUNK_OK;
}

uint32_t MemChunkReaderC::get_chunk_id() const { return ChunkFileReaderC::get_chunk_id(); }

uint32_t MemChunkReaderC::get_chunk_version() const
{
    return ChunkFileReaderC::get_chunk_version();
}

uint32_t MemChunkReaderC::get_chunk_size() const { return ChunkFileReaderC::get_chunk_size(); }

int MemChunkReaderC::get_depth() const { return m_iDepth; }

int MemChunkReaderC::leave_chunk()
{
    if (m_iState)
        return m_iState;
    if (!m_pData || m_aStack.empty())
        return CHUNK_NONE;
    // Reads and children stay inside the chunk, so this only moves forward.
    m_uPosition = m_aStack.back().end;
    m_aStack.pop_back();
    m_iDepth = int(m_aStack.size());
    return CHUNK_OK;
}

int MemChunkReaderC::close_chunk()
{
    const int result = MemChunkReaderC::leave_chunk();
    if (result != CHUNK_OK)
        return result;
    // Unlike leave_chunk, this makes the end of the data sticky: the next open_chunk returns
    // CHUNK_END, not CHUNK_END_DATA.
    if (m_uPosition >= m_uEnd)
        m_iState = CHUNK_END;
    return CHUNK_OK;
}

int MemChunkReaderC::read(void* buffer, uint32_t byte_count)
{
    if (m_iState)
        return m_iState;
    if (!m_pData || m_aStack.empty())
        return CHUNK_NONE;
    if (byte_count == 0)
        return CHUNK_OK;
    if (!buffer) {
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    // Subtracting avoids the wrap that position + byte_count could have. With 3 bytes left, a
    // request for 4 copies nothing, zeroes all 4 bytes of the buffer and makes the error sticky,
    // so no stale data passes for a value.
    if (byte_count > m_aStack.back().end - m_uPosition) {
        std::memset(buffer, 0, byte_count);
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    std::memcpy(buffer, m_pData + m_uPosition, byte_count);
    m_uPosition += byte_count;
    return CHUNK_OK;
}

int MemChunkReaderC::read_string(char* buffer, size_t capacity)
{
    if (buffer && capacity)
        buffer[0] = '\0';
    uint8_t length_bytes[2];
    // The length prefix is two bytes, low byte first. CHUNK_OK here also proves that a chunk is
    // open, which the uses of back() below need.
    int result = MemChunkReaderC::read(length_bytes, sizeof length_bytes);
    if (result != CHUNK_OK)
        return result;
    const uint32_t length = chunk_rules::u16_le(length_bytes);
    if (length > m_aStack.back().end - m_uPosition) {
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    // One byte is kept for the terminator: a text of 10 with capacity 8 copies 7 bytes, puts the
    // zero at index 7 and still moves on by 10. Without a buffer the text is just skipped.
    const uint32_t kept =
        buffer && capacity ? uint32_t(std::min<size_t>(length, capacity - 1)) : 0;
    if (kept) {
        std::memcpy(buffer, m_pData + m_uPosition, kept);
        buffer[kept] = '\0';
    }
    // The rest of a text longer than the buffer is skipped, so the reader
    // stays on the next field.
    m_uPosition += length;
    return CHUNK_OK;
}

int MemChunkReaderC::get_error() const { return m_iState; }

void MemChunkReaderC::add_file_patch(void* target, int file_index)
{
    ChunkFileReaderC::add_file_patch(target, file_index);
}

int MemChunkReaderC::get_file_patch_count() const
{
    return ChunkFileReaderC::get_file_patch_count();
}

void* MemChunkReaderC::get_file_patch_address(int index) const
{
    return ChunkFileReaderC::get_file_patch_address(index);
}

int MemChunkReaderC::get_file_patch_index(int index) const
{
    return ChunkFileReaderC::get_file_patch_index(index);
}

ClassRegistryC* MemChunkReaderC::get_class_registry() const
{
    return ChunkFileReaderC::get_class_registry();
}

int MemChunkReaderC::get_error_count() const { return ChunkFileReaderC::get_error_count(); }

const char* MemChunkReaderC::get_error_text(int index) const
{
    return ChunkFileReaderC::get_error_text(index);
}

void MemChunkReaderC::add_error(const char* text) { ChunkFileReaderC::add_error(text); }

uint32_t MemChunkReaderC::get_size() const { return m_uDataSize; }

uint32_t MemChunkReaderC::get_position() const { return m_pData ? m_uPosition : 0; }
