/*
 * Reads nested chunks from a file, front to back. After open has checked the signature, open_chunk
 * pushes an entry on a stack, read and read_string take data within the innermost chunk, and
 * leave_chunk or close_chunk pops it and skips what was left unread. m_uFilePosition follows the
 * file's own position, and the bounds checks depend on it. Once m_iState is set, the chunk and
 * read calls return it unchanged until close resets it. The file patches and error texts are
 * separate lists that close keeps.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "player/document/chunk_rules.h"
#include "player/sdk/chunk_reader.h"

ChunkFileReaderC::ChunkFileReaderC(ClassRegistryC* registry) : m_pRegistry(registry) {}

ChunkFileReaderC::~ChunkFileReaderC() { ChunkFileReaderC::close(); }

// While a file is open, another open returns CHUNK_NONE and leaves it untouched; close has to come
// first. CHUNK_SIGNATURE means that the file could be opened but is too short or starts
// differently. The members are set only after all checks have passed.
int ChunkFileReaderC::open(const char* path, const char* signature, int signature_length)
{
    if (m_pFile || !path)
        return CHUNK_NONE;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return CHUNK_NONE;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // Positions are kept in 32 bits, so a larger file is refused. The initial -1 stays when
    // seeking to the end fails.
    if (size < 0 || uint64_t(size) > std::numeric_limits<uint32_t>::max() ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return CHUNK_NONE;
    }
    // A length of 0 accepts any file and starts reading at its first byte; a null signature with a
    // positive length never matches.
    bool match = signature_length >= 0 && (signature || signature_length == 0) &&
                 uint64_t(size) >= uint64_t(signature_length);
    if (match && signature_length > 0) {
        std::vector<char> found(static_cast<size_t>(signature_length));
        match = std::fread(found.data(), 1, found.size(), file) == found.size() &&
                std::memcmp(found.data(), signature, found.size()) == 0;
    }
    if (!match) {
        std::fclose(file);
        return CHUNK_SIGNATURE;
    }
    m_pFile = file;
    m_uSize = uint32_t(size);
    m_uFilePosition = uint32_t(signature_length);
    m_aStack.clear();
    m_iDepth = 0;
    m_iState = 0;
    return CHUNK_OK;
}

int ChunkFileReaderC::close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_aStack.clear();
    m_iDepth = 0;
    m_iState = 0;
    m_uSize = 0;
    m_uFilePosition = 0;
    return CHUNK_OK;
}

int ChunkFileReaderC::open_chunk()
{
    if (m_iState)
        return m_iState;
    if (!m_pFile)
        return CHUNK_NONE;
    const bool nested = !m_aStack.empty();
    const uint32_t limit = nested ? m_aStack.back().end : m_uSize;
    // CHUNK_END means that the enclosing chunk has no more children, CHUNK_END_DATA that the file
    // has no more top-level chunks. Neither is stored in m_iState, so a caller can loop until it
    // gets one and then go on with leave_chunk. After this test the subtraction below cannot wrap.
    if (m_uFilePosition >= limit)
        return nested ? CHUNK_END : CHUNK_END_DATA;
    if (limit - m_uFilePosition < chunk_rules::HEADER_SIZE) {
        if (nested) {
            // The header would cross the parent's end.
            m_iState = CHUNK_ERROR;
            return CHUNK_ERROR;
        }
        // A short header at the end of the data: consumed, not sticky.
        if (std::fseek(m_pFile, long(m_uSize), SEEK_SET) == 0)
            m_uFilePosition = m_uSize;
        else
            m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    const uint32_t start = m_uFilePosition;
    uint8_t header[chunk_rules::HEADER_SIZE];
    const size_t got = std::fread(header, 1, sizeof header, m_pFile);
    // Advanced by what was really read, so that it still follows the file after a short read. The
    // entry is pushed only once its header has passed the check against the limit.
    m_uFilePosition += uint32_t(got);
    ChunkEntry entry{};
    if (got != sizeof header ||
        chunk_rules::check_header(header, start, limit, entry.id, entry.version, entry.data_size,
                                  entry.end) != CHUNK_OK) {
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    m_aStack.push_back(entry);
    m_iDepth = int(m_aStack.size());
    return CHUNK_OK;
}

// This and the next two describe the innermost open chunk and give 0 when none is open.
uint32_t ChunkFileReaderC::get_chunk_id() const
{
    return m_aStack.empty() ? 0 : m_aStack.back().id;
}

uint32_t ChunkFileReaderC::get_chunk_version() const
{
    return m_aStack.empty() ? 0 : m_aStack.back().version;
}

uint32_t ChunkFileReaderC::get_chunk_size() const
{
    return m_aStack.empty() ? 0 : m_aStack.back().data_size;
}

int ChunkFileReaderC::get_depth() const { return m_iDepth; }

// Ends the innermost chunk and moves to its end, whether or not its data was read. When the seek
// fails, the chunk stays on the stack and the error is kept.
int ChunkFileReaderC::leave_chunk()
{
    if (m_iState)
        return m_iState;
    if (!m_pFile || m_aStack.empty())
        return CHUNK_NONE;
    // Reads and children stay inside the chunk, so this only moves forward.
    const uint32_t end = m_aStack.back().end;
    if (end != m_uFilePosition) {
        if (std::fseek(m_pFile, long(end), SEEK_SET) != 0) {
            m_iState = CHUNK_ERROR;
            return CHUNK_ERROR;
        }
        m_uFilePosition = end;
    }
    m_aStack.pop_back();
    m_iDepth = int(m_aStack.size());
    return CHUNK_OK;
}

// Like leave_chunk, but reaching the end of the file is stored in the state. If the last top-level
// chunk ends at byte 200 of 200, this call still returns CHUNK_OK, and the next open_chunk returns
// CHUNK_END instead of CHUNK_END_DATA.
int ChunkFileReaderC::close_chunk()
{
    const int result = ChunkFileReaderC::leave_chunk();
    if (result != CHUNK_OK)
        return result;
    if (m_uFilePosition >= m_uSize)
        m_iState = CHUNK_END;
    return CHUNK_OK;
}

int ChunkFileReaderC::read(void* buffer, uint32_t byte_count)
{
    if (m_iState)
        return m_iState;
    if (!m_pFile || m_aStack.empty())
        return CHUNK_NONE;
    // Comes before the null check, as read_string passes a null buffer with a count of 0 when it
    // keeps no text.
    if (byte_count == 0)
        return CHUNK_OK;
    if (!buffer) {
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    // The position never passes the chunk's end, so the difference cannot wrap. With the end at
    // 120 and the position at 116, a request for 8 bytes exceeds the 4 left: the buffer is zeroed
    // and nothing is taken from the file.
    if (byte_count > m_aStack.back().end - m_uFilePosition) {
        std::memset(buffer, 0, byte_count);
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    const size_t got = std::fread(buffer, 1, byte_count, m_pFile);
    m_uFilePosition += uint32_t(got);
    if (got != byte_count) {
        // The bytes that arrived stay and the rest is zeroed, so the caller never sees
        // uninitialised memory.
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, byte_count - got);
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    return CHUNK_OK;
}

// A text is stored as a two-byte little-endian length followed by its bytes, without a terminator.
// The buffer is emptied first, so a failure at the length leaves an empty text.
int ChunkFileReaderC::read_string(char* buffer, size_t capacity)
{
    if (buffer && capacity)
        buffer[0] = '\0';
    uint8_t length_bytes[2];
    int result = ChunkFileReaderC::read(length_bytes, sizeof length_bytes);
    if (result != CHUNK_OK)
        return result;
    const uint32_t length = chunk_rules::u16_le(length_bytes);
    // The whole stored length must fit in the chunk, even when the buffer would take only part of
    // it.
    if (length > m_aStack.back().end - m_uFilePosition) {
        m_iState = CHUNK_ERROR;
        return CHUNK_ERROR;
    }
    // One byte is reserved for the terminator: a text of 10 bytes with a capacity of 8 keeps 7 and
    // skips 3. Without a buffer nothing is kept and the whole text is skipped.
    const uint32_t kept =
        buffer && capacity ? uint32_t(std::min<size_t>(length, capacity - 1)) : 0;
    result = ChunkFileReaderC::read(buffer, kept);
    if (result != CHUNK_OK)
        return result;
    if (buffer && capacity)
        buffer[kept] = '\0';
    // The rest of a text longer than the buffer is skipped, so the reader
    // stays on the next field.
    if (kept < length) {
        const uint32_t next = m_uFilePosition + (length - kept);
        if (std::fseek(m_pFile, long(next), SEEK_SET) != 0) {
            m_iState = CHUNK_ERROR;
            return CHUNK_ERROR;
        }
        m_uFilePosition = next;
    }
    return CHUNK_OK;
}

int ChunkFileReaderC::read_string(std::string& out, size_t capacity)
{
    // No stored text is longer than a u16 can count.
    std::vector<char> buffer(std::clamp<size_t>(capacity, 1, 65536));
    const int result = read_string(buffer.data(), buffer.size());
    // The text ends at its first zero byte, even if more was stored. After a failure it is empty,
    // including any part that was read.
    out.assign(result == CHUNK_OK ? buffer.data() : "");
    return result;
}

int ChunkFileReaderC::get_error() const { return m_iState; }

// Only notes the pair; nothing is written through the address here. The getters below hand the
// pairs back in the order they were added, with null or -1 for an index out of range.
void ChunkFileReaderC::add_file_patch(void* target, int file_index)
{
    m_aPatches.push_back(FilePatch{target, file_index});
}

int ChunkFileReaderC::get_file_patch_count() const { return int(m_aPatches.size()); }

void* ChunkFileReaderC::get_file_patch_address(int index) const
{
    if (index < 0 || size_t(index) >= m_aPatches.size())
        return nullptr;
    return m_aPatches[size_t(index)].target;
}

int ChunkFileReaderC::get_file_patch_index(int index) const
{
    if (index < 0 || size_t(index) >= m_aPatches.size())
        return -1;
    return m_aPatches[size_t(index)].file_index;
}

ClassRegistryC* ChunkFileReaderC::get_class_registry() const { return m_pRegistry; }

int ChunkFileReaderC::get_error_count() const { return int(m_aErrors.size()); }

// The pointer leads into the stored string, so it should not be kept across a later add_error.
const char* ChunkFileReaderC::get_error_text(int index) const
{
    if (index < 0 || size_t(index) >= m_aErrors.size())
        return nullptr;
    return m_aErrors[size_t(index)].c_str();
}

void ChunkFileReaderC::add_error(const char* text) { m_aErrors.emplace_back(text ? text : ""); }

uint32_t ChunkFileReaderC::get_size() const { return m_uSize; }

uint32_t ChunkFileReaderC::get_position() const { return m_pFile ? m_uFilePosition : 0; }
