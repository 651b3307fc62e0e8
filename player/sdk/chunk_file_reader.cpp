/*
 * Walks a file of nested, sized chunks in memory, either mapped in place or read whole into a
 * buffer. After the signature is checked, opening a chunk pushes its id, version, size and end on
 * a stack; reads then advance one shared position that may not pass the top entry's end, and
 * closing jumps to that end and pops it. A state other than zero, set by a sticky failure or by
 * reaching the end of the data, is answered by later opens, reads and closes until the reader is
 * closed or started again. The first failure's text is kept beside it.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/mapped_file.h"
#include "player/sdk/chunk_rules.h"
#include "player/sdk/chunk_reader.h"

ChunkFileReaderC::ChunkFileReaderC(ClassRegistryC* registry) : m_pRegistry(registry) {}

ChunkFileReaderC::~ChunkFileReaderC() { ChunkFileReaderC::close(); }

// A reader that already holds data refuses with CHUNK_NONE, so close() must come before a second
// open. A missing or mismatched signature gives CHUNK_SIGNATURE instead, and neither failure
// leaves data behind.
int ChunkFileReaderC::open(const char* path, const char* signature, int signature_length)
{
    if (m_pData || !path)
        return CHUNK_NONE;
    const bool signature_ok = signature_length >= 0 && (signature || signature_length == 0);
    // In place when the file maps: no copy of its bytes.
    if (MappedFile* mapped = map_file(path)) {
        const size_t size = mapped_file_size(mapped);
        // A null m_pData means that nothing is open, so an empty file still needs an address to
        // point at.
        static const uint8_t s_empty = 0;
        const uint8_t* data = size ? mapped_file_data(mapped) : &s_empty;
        // Positions and chunk ends are 32-bit, so a larger file could not be addressed.
        if (size > std::numeric_limits<uint32_t>::max()) {
            unmap_file(mapped);
            return CHUNK_NONE;
        }
        if (!signature_ok || size < uint64_t(signature_length) ||
            (signature_length > 0 && std::memcmp(data, signature, size_t(signature_length)) != 0)) {
            unmap_file(mapped);
            return CHUNK_SIGNATURE;
        }
        m_pMapped = mapped;
        start(data, uint32_t(size), uint32_t(signature_length));
        return CHUNK_OK;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return CHUNK_NONE;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || uint64_t(size) > std::numeric_limits<uint32_t>::max() ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return CHUNK_NONE;
    }
    // One read for the whole file: the chunks are then walked in memory.
    std::unique_ptr<uint8_t[]> data(new uint8_t[size_t(size)]);
    const size_t got = size > 0 ? std::fread(data.get(), 1, size_t(size), file) : 0;
    std::fclose(file);
    // The signature is compared against the bytes that arrived, not the size measured earlier, so
    // a short read cannot make memcmp look at unfilled buffer.
    const bool match = signature_length >= 0 && (signature || signature_length == 0) &&
                       got >= uint64_t(signature_length) &&
                       (signature_length == 0 ||
                        std::memcmp(data.get(), signature, size_t(signature_length)) == 0);
    if (!match)
        return CHUNK_SIGNATURE;
    m_aFileData = std::move(data);
    // A file that shrank while it was read ends where the read ended.
    start(m_aFileData.get(), uint32_t(got), uint32_t(signature_length));
    return CHUNK_OK;
}

bool ChunkFileReaderC::file_was_cut()
{
    // The pages it lost read as zeros: whatever was read from them is wrong.
    if (!m_pMapped || !mapped_file_was_cut(m_pMapped))
        return false;
    // Sticky, so no later read hands out more of those zeros as data. A file read into the buffer
    // cannot get here, since it has no mapping.
    fail(true, "the file was cut short while it was read");
    return true;
}

// Sticky failures stop the reader; others are just returned, and the caller may go on. The text is
// written once, because later failures tend to follow from the first and would hide its cause.
int ChunkFileReaderC::fail(bool sticky, const char* format, ...)
{
    if (sticky)
        m_iState = CHUNK_ERROR;
    if (m_sFailure.empty()) {
        char text[200];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        m_sFailure = text;
    }
    return CHUNK_ERROR;
}

std::string ChunkFileReaderC::enclosing_end() const
{
    char text[64];
    if (m_aStack.empty())
        std::snprintf(text, sizeof(text), "the data (byte %u)", m_uSize);
    else
        std::snprintf(text, sizeof(text), "chunk 0x%x (byte %u)", m_aStack.back().id, m_aStack.back().end);
    return text;
}

// The position begins after the signature but counts from the start of the file, so byte numbers
// in failure texts are file offsets. The bytes are not owned here: m_pMapped or m_aFileData must
// keep them alive.
void ChunkFileReaderC::start(const uint8_t* data, uint32_t size, uint32_t position)
{
    m_pData = data;
    m_uSize = size;
    m_uPosition = position;
    m_aStack.clear();
    m_iDepth = 0;
    m_iState = 0;
    m_sFailure.clear();
}

int ChunkFileReaderC::close()
{
    unmap_file(m_pMapped);
    m_pMapped = nullptr;
    m_pData = nullptr;
    m_aFileData.reset();
    m_aStack.clear();
    m_iDepth = 0;
    m_iState = 0;
    m_sFailure.clear();
    m_uSize = 0;
    m_uPosition = 0;
    return CHUNK_OK;
}

int ChunkFileReaderC::open_chunk()
{
    static_assert(PEEK_HEADER_SIZE == chunk_rules::HEADER_SIZE);
    if (m_iState)
        return m_iState;
    if (!m_pData)
        return CHUNK_NONE;
    const bool nested = !m_aStack.empty();
    if (!nested && file_was_cut())
        return CHUNK_ERROR;
    // A child is bounded by its parent's end, not by the file's, so a bad size cannot spill into
    // the parent's siblings.
    const uint32_t limit = nested ? m_aStack.back().end : m_uSize;
    if (m_uPosition >= limit)
        return nested ? CHUNK_END : CHUNK_END_DATA;
    // The subtraction cannot wrap, as the position was just found to be below the limit. With the
    // limit at 100 and the position at 95, the 5 bytes left cannot hold a header, whose size field
    // alone starts at offset 8.
    if (limit - m_uPosition < chunk_rules::HEADER_SIZE) {
        const uint32_t start = m_uPosition;
        // At the top level a short header at the end of the data is
        // consumed, not sticky; inside a chunk it crosses the parent's end.
        if (!nested)
            m_uPosition = m_uSize;
        return fail(nested, "a chunk header at byte %u is cut by the end of %s", start,
                    enclosing_end().c_str());
    }
    const uint32_t start = m_uPosition;
    m_uPosition += chunk_rules::HEADER_SIZE;
    ChunkEntry entry{};
    // The header's fields are read again on failure, since the text needs the raw size to tell a
    // chunk that is too small from one that is too long.
    if (chunk_rules::check_header(m_pData + start, start, limit, entry.id, entry.version,
                                  entry.data_size, entry.end) != CHUNK_OK) {
        const uint32_t id = chunk_rules::u32_le(m_pData + start);
        const uint32_t size = chunk_rules::u32_le(m_pData + start + 8);
        if (size < chunk_rules::HEADER_SIZE)
            return fail(true, "chunk 0x%x at byte %u gives a size of %u, less than its own header", id, start,
                        size);
        // Added in 64 bits: a start of 100 and a size of 4294967295 print as 4294967395 instead of
        // wrapping to 99.
        return fail(true, "chunk 0x%x at byte %u ends at byte %llu, past the end of %s", id, start,
                    static_cast<unsigned long long>(uint64_t(start) + size), enclosing_end().c_str());
    }
    m_aStack.push_back(entry);
    m_iDepth = int(m_aStack.size());
    return CHUNK_OK;
}

uint32_t ChunkFileReaderC::get_chunk_id() const
{
    return m_aStack.empty() ? 0 : m_aStack.back().id;
}

uint32_t ChunkFileReaderC::get_chunk_version() const
{
    return m_aStack.empty() ? 0 : m_aStack.back().version;
}

// The data size leaves out the header, so callers counting whole chunks add the header's bytes
// themselves.
uint32_t ChunkFileReaderC::get_chunk_size() const
{
    return m_aStack.empty() ? 0 : m_aStack.back().data_size;
}

int ChunkFileReaderC::get_depth() const { return m_iDepth; }

// Whatever the caller left unread is skipped, which lets loaders ignore unknown chunks and extra
// trailing fields.
int ChunkFileReaderC::leave_chunk()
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

int ChunkFileReaderC::close_chunk()
{
    const int result = ChunkFileReaderC::leave_chunk();
    if (result != CHUNK_OK)
        return result;
    // Checked as each outermost chunk ends: what it read is then known good.
    if (m_aStack.empty() && file_was_cut())
        return CHUNK_ERROR;
    // From here on, opens, reads and closes answer CHUNK_END. Loaders treat that as a normal end
    // through chunk_load_failed, also when closing a parent that ends at the same byte.
    if (m_uPosition >= m_uSize)
        m_iState = CHUNK_END;
    return CHUNK_OK;
}

int ChunkFileReaderC::read(void* buffer, uint32_t byte_count)
{
    if (m_iState)
        return m_iState;
    if (!m_pData || m_aStack.empty())
        return CHUNK_NONE;
    if (byte_count == 0)
        return CHUNK_OK;
    if (!buffer)
        return fail(true, "a read of %u bytes at byte %u has nowhere to go", byte_count, m_uPosition);
    // An overrun consumes nothing and zeroes the buffer, so the caller sees no partial field.
    // Reads refused before this point leave the buffer untouched.
    if (byte_count > m_aStack.back().end - m_uPosition) {
        std::memset(buffer, 0, byte_count);
        return fail(true, "a read of %u bytes at byte %u runs past the end of %s", byte_count, m_uPosition,
                    enclosing_end().c_str());
    }
    const uint8_t* from = m_pData + m_uPosition;
    // Most reads are single fields: copied inline rather than by a call.
    if (byte_count <= 8) {
        auto* to = static_cast<uint8_t*>(buffer);
        for (uint32_t i = 0; i < byte_count; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(buffer, from, byte_count);
    }
    m_uPosition += byte_count;
    return CHUNK_OK;
}

// A text is stored as a 16-bit length and then its bytes, with no terminator counted on. A null
// buffer or zero capacity drops the text but still moves past it.
int ChunkFileReaderC::read_string(char* buffer, size_t capacity)
{
    if (buffer && capacity)
        buffer[0] = '\0';
    uint8_t length_bytes[2];
    const int result = ChunkFileReaderC::read(length_bytes, sizeof length_bytes);
    if (result != CHUNK_OK)
        return result;
    const uint32_t length = chunk_rules::u16_le(length_bytes);
    if (length > m_aStack.back().end - m_uPosition)
        return fail(true, "a text of %u bytes at byte %u runs past the end of %s", length, m_uPosition,
                    enclosing_end().c_str());
    // Capacity 256 with a stored length of 300 keeps 255 bytes plus the terminator, while the
    // position moves by 300. Testing capacity first keeps capacity - 1 from wrapping at zero.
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

int ChunkFileReaderC::read_string(std::string& out, size_t capacity)
{
    // No stored text is longer than a u16 can count.
    std::vector<char> buffer(std::clamp<size_t>(capacity, 1, 65536));
    const int result = read_string(buffer.data(), buffer.size());
    // Assigned as a C string, so a zero byte inside the stored text ends it early.
    out.assign(result == CHUNK_OK ? buffer.data() : "");
    return result;
}

// CHUNK_END is also reported here once the data has run out, so a result other than zero need not
// mean a failure.
int ChunkFileReaderC::get_error() const { return m_iState; }

// The target's address is kept as given, so the object holding it must not move or go away while
// the patch may still be used.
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

const char* ChunkFileReaderC::get_error_text(int index) const
{
    if (index < 0 || size_t(index) >= m_aErrors.size())
        return nullptr;
    return m_aErrors[size_t(index)].c_str();
}

// These texts are a list apart from the failure text and do not change the state, so reading goes
// on after one is added. A null text still adds an entry, an empty one.
void ChunkFileReaderC::add_error(const char* text) { m_aErrors.emplace_back(text ? text : ""); }

uint32_t ChunkFileReaderC::get_size() const { return m_uSize; }

uint32_t ChunkFileReaderC::get_position() const { return m_pData ? m_uPosition : 0; }
