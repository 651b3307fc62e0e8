#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ClassRegistryC;

// Result codes of every reader operation and of every object load.
enum ChunkResult : int {
    CHUNK_OK = 0,
    CHUNK_END = 1,       // end of the enclosing chunk, or of the data
    CHUNK_END_DATA = 2,  // end of the data
    CHUNK_NONE = 3,      // nothing open
    CHUNK_ERROR = 5,     // short read; also a class that cannot be created
    CHUNK_SIGNATURE = 6, // wrong signature
};

// The document container's signature.
inline constexpr char DOCUMENT_SIGNATURE[] = "TARNO|VESTRAND";
inline constexpr int DOCUMENT_SIGNATURE_LENGTH = 14;

// Chunked reader over a file. Every object's DocObjectI::load receives it;
// plugin objects call it by position, so the operations keep this order.
//
// The data is outside input, so every size is checked against what holds it:
// a chunk smaller than its 12-byte header, or one that ends past its parent's
// end or past the data, gives a sticky CHUNK_ERROR; so does a read or string
// that runs past the innermost chunk's end. The position never moves
// backwards. The end of the data is decided by the position against the known
// size, so the file and the memory reader answer alike for the same bytes.
struct MappedFile;

class ChunkFileReaderC {
public:
    explicit ChunkFileReaderC(ClassRegistryC* registry = nullptr);
    ChunkFileReaderC(const ChunkFileReaderC&) = delete;
    ChunkFileReaderC& operator=(const ChunkFileReaderC&) = delete;

    virtual ~ChunkFileReaderC();
    virtual int open(const char* path, const char* signature, int signature_length);
    virtual int close();
    virtual int open_chunk();
    virtual uint32_t get_chunk_id() const;
    virtual uint32_t get_chunk_version() const;
    virtual uint32_t get_chunk_size() const;
    virtual int get_depth() const;
    virtual int leave_chunk();
    virtual int close_chunk();
    virtual int read(void* buffer, uint32_t byte_count);
    // Reads a stored string into `buffer` of `capacity` bytes (at least 1).
    // The stored bytes are always consumed; a longer text is cut to
    // capacity - 1 characters. The buffer is always zero-terminated.
    virtual int read_string(char* buffer, size_t capacity);
    virtual int get_error() const;
    virtual void add_file_patch(void* target, int file_index);
    virtual int get_file_patch_count() const;
    virtual void* get_file_patch_address(int index) const;
    virtual int get_file_patch_index(int index) const;
    virtual ClassRegistryC* get_class_registry() const;
    virtual int get_error_count() const;
    virtual const char* get_error_text(int index) const;
    virtual void add_error(const char* text);
    virtual uint32_t get_size() const;
    virtual uint32_t get_position() const;

    // Convenience for loaders that keep names as std::string.
    int read_string(std::string& out, size_t capacity);
    // Why the reader failed: which chunk, or which read, and where it stops
    // against what holds it ("chunk 0x1000 at byte 40 ends at byte 900, past
    // the end of the data (byte 500)"), with offsets from the start of the
    // data. The first failure is kept; empty while every chunk and read
    // fitted. Not a virtual: plugins call the reader by position.
    const std::string& get_failure() const { return m_sFailure; }
    // Bytes a read can still take from the innermost chunk; 0 when nothing
    // is open or after an error. Lets a loader read a whole record in one
    // copy when it fits, and field by field otherwise.
    uint32_t get_chunk_bytes_left() const
    {
        return m_iState || !m_pData || m_aStack.empty() ? 0 : m_aStack.back().end - m_uPosition;
    }

    // The next chunk inside the innermost open one when open_chunk would open
    // it: its id, version and data of `data_size` bytes, within the open
    // chunk. Nothing is consumed; null in every other case (nothing open, an
    // error or end, a bad header), which open_chunk then answers. Lets a
    // loader of many small records take them without the calls per chunk.
    // Inline, so that loaders need no more of the reader than its calls.
    const uint8_t* peek_chunk(uint32_t& id, uint32_t& version, uint32_t& data_size) const
    {
        if (m_iState || !m_pData || m_aStack.empty())
            return nullptr;
        const uint32_t limit = m_aStack.back().end;
        if (m_uPosition >= limit || limit - m_uPosition < PEEK_HEADER_SIZE)
            return nullptr;
        // The checks of open_chunk: a size below the header's, or an end past
        // the open chunk's, is left to it.
        const uint8_t* header = m_pData + m_uPosition;
        const uint32_t size = peek_u32(header + 8);
        if (size < PEEK_HEADER_SIZE || size > limit - m_uPosition)
            return nullptr;
        id = peek_u32(header);
        version = peek_u32(header + 4);
        data_size = size - PEEK_HEADER_SIZE;
        return header + PEEK_HEADER_SIZE;
    }
    // Moves past the chunk peek_chunk gave, as open_chunk then close_chunk do.
    void skip_peeked_chunk(uint32_t data_size) { skip_peeked_chunks(PEEK_HEADER_SIZE + data_size); }
    // Moves past chunks that follow one another, `bytes` of them in all,
    // each of which peek_chunk would give in turn.
    void skip_peeked_chunks(uint32_t bytes)
    {
        m_uPosition += bytes;
        // close_chunk's end of the data.
        if (m_uPosition >= m_uSize)
            m_iState = CHUNK_END;
    }

protected:
    static constexpr uint32_t PEEK_HEADER_SIZE = 12;
    static uint32_t peek_u32(const uint8_t* p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    struct ChunkEntry {
        uint32_t id;
        uint32_t version;
        uint32_t data_size;
        uint32_t end;  // absolute position after the chunk's data
    };
    struct FilePatch {
        void* target;
        int file_index;
    };

    // Opens the chunk stack over `size` bytes at `data`.
    void start(const uint8_t* data, uint32_t size, uint32_t position);
    // True, with the reader in error, when the mapped file was cut while it
    // was read.
    bool file_was_cut();
    // Puts the reader in error (when `sticky`) and keeps the reason, unless
    // one was kept before; returns CHUNK_ERROR.
    int fail(bool sticky, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // "chunk 0x1000 (byte 500)" for the innermost open chunk's end, or "the
    // data (byte 500)" at the top level.
    std::string enclosing_end() const;

    // The bytes read: a whole file is read in one block, a memory block in
    // place. Null when nothing is open.
    const uint8_t* m_pData = nullptr;
    std::unique_ptr<uint8_t[]> m_aFileData;
    // The file's pages read in place, when it could be mapped.
    MappedFile* m_pMapped = nullptr;
    std::vector<ChunkEntry> m_aStack;
    std::vector<FilePatch> m_aPatches;
    std::vector<std::string> m_aErrors;
    std::string m_sFailure;
    int m_iDepth = 0;
    int m_iState = 0;
    uint32_t m_uSize = 0;
    ClassRegistryC* m_pRegistry = nullptr;
    uint32_t m_uPosition = 0;
};

// The same reader over a memory block that is read in place.
class MemChunkReaderC : public ChunkFileReaderC {
public:
    explicit MemChunkReaderC(ClassRegistryC* registry = nullptr);
    ~MemChunkReaderC() override;
    // Has no file to open: always CHUNK_NONE. Blocks are opened by open_memory.
    int open(const char* path, const char* signature, int signature_length) override;
    using ChunkFileReaderC::read_string;

    // Reads `data` in place; it must outlive the reader's use of it. CHUNK_NONE
    // for null data or when a block is already open, CHUNK_SIGNATURE when the
    // block does not start with the signature.
    virtual int open_memory(const void* data, uint32_t data_size, const char* signature,
                            int signature_length);
};
