// Fuzz target: walks arbitrary bytes as a document through the memory reader
// and, in lock step, the file reader over the same bytes. Aborts when they
// answer differently, when a read leaves the data, when the position moves
// backwards, when the walk stops making progress, or when a reader in error
// cannot say why.
//
// The first input byte picks the mode: odd puts the signature in front of the
// rest, so the walk reaches the chunks; even uses the rest as it is.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory_file.h"
#include "player/sdk/chunk_reader.h"

namespace {

// One file in memory for the whole run, rewritten for every input: the file
// reader reads it by its path, and nothing touches the disk.
MemoryFile* document_file()
{
    static MemoryFile* s_pFile = create_memory_file("fuzz_chunk_readers.dmo", nullptr, 0);
    return s_pFile;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_chunk_readers: %s\n", what);
    std::abort();
}

class LockStep {
public:
    LockStep(MemChunkReaderC& mem, ChunkFileReaderC& file, uint32_t size)
        : m_oMem(mem), m_oFile(file), m_uSize(size)
    {
    }

    int open_chunk() { return same(m_oMem.open_chunk(), m_oFile.open_chunk()); }
    int close_chunk() { return same(m_oMem.close_chunk(), m_oFile.close_chunk()); }
    int leave_chunk() { return same(m_oMem.leave_chunk(), m_oFile.leave_chunk()); }

    int read(uint32_t count)
    {
        std::vector<uint8_t> a(count + 1, 0xA5), b(count + 1, 0x5A);
        const int result = same(m_oMem.read(a.data(), count), m_oFile.read(b.data(), count));
        if (a[count] != 0xA5 || b[count] != 0x5A)
            fail("read wrote past its count");
        if (result == CHUNK_OK && std::memcmp(a.data(), b.data(), count) != 0)
            fail("readers read different bytes");
        return result;
    }

    int read_string(size_t capacity)
    {
        std::vector<char> a(capacity + 1, 'A'), b(capacity + 1, 'B');
        const int result =
            same(m_oMem.read_string(a.data(), capacity), m_oFile.read_string(b.data(), capacity));
        if (a[capacity] != 'A' || b[capacity] != 'B')
            fail("read_string wrote past its capacity");
        if (capacity && (std::strlen(a.data()) >= capacity || std::strcmp(a.data(), b.data()) != 0))
            fail("read_string texts differ or are not terminated");
        return result;
    }

    uint32_t chunk_id()
    {
        check();
        return m_oMem.get_chunk_id();
    }

private:
    int same(int a, int b)
    {
        if (a != b)
            fail("readers answered differently");
        check();
        if (++m_uSteps > 1000000)
            fail("walk makes no progress");
        return a;
    }

    void check()
    {
        if (m_oMem.get_position() != m_oFile.get_position() ||
            m_oMem.get_depth() != m_oFile.get_depth() ||
            m_oMem.get_error() != m_oFile.get_error() ||
            m_oMem.get_chunk_id() != m_oFile.get_chunk_id() ||
            m_oMem.get_chunk_version() != m_oFile.get_chunk_version() ||
            m_oMem.get_chunk_size() != m_oFile.get_chunk_size() ||
            m_oMem.get_failure() != m_oFile.get_failure())
            fail("reader states differ");
        if (m_oMem.get_error() == CHUNK_ERROR && m_oMem.get_failure().empty())
            fail("a reader in error gives no reason");
        const uint32_t position = m_oMem.get_position();
        if (position > m_uSize)
            fail("position past the data");
        if (position < m_uLastPosition)
            fail("position moved backwards");
        m_uLastPosition = position;
    }

    MemChunkReaderC& m_oMem;
    ChunkFileReaderC& m_oFile;
    uint32_t m_uSize;
    uint32_t m_uLastPosition = 0;
    uint32_t m_uSteps = 0;
};

// A loader that does whatever the chunk's id asks of it.
void walk_children(LockStep& r, int depth)
{
    while (r.open_chunk() == CHUNK_OK) {
        const uint32_t id = r.chunk_id();
        const uint32_t arg = (id >> 8) & 0xFF;
        bool leave = false;
        switch (id & 7) {
        case 1: r.read(arg); break;
        case 2: r.read_string(arg); break;
        case 3:
            if (depth < 100)
                walk_children(r, depth + 1);
            break;
        case 4:
            r.read(4);
            if (depth < 100)
                walk_children(r, depth + 1);
            break;
        case 5: leave = true; break;
        case 6:
            r.read_string(arg + 1);
            r.read(arg & 7);
            break;
        case 7:
            while (r.read(4) == CHUNK_OK) {
            }
            break;
        default: break;
        }
        if (leave)
            r.leave_chunk();
        else
            r.close_chunk();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> doc;
    if (data[0] & 1)
        doc.assign(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE + DOCUMENT_SIGNATURE_LENGTH);
    doc.insert(doc.end(), data + 1, data + size);

    MemoryFile* path_file = document_file();
    if (!path_file || !rewrite_memory_file(path_file, doc.data(), doc.size()))
        fail("cannot write the document file");

    // Its own copy, so a read past the block is caught by the sanitizer.
    uint8_t* block = new uint8_t[doc.size()];
    if (!doc.empty())
        std::memcpy(block, doc.data(), doc.size());
    MemChunkReaderC mem;
    ChunkFileReaderC file;
    const int a = mem.open_memory(block, uint32_t(doc.size()), DOCUMENT_SIGNATURE,
                                  DOCUMENT_SIGNATURE_LENGTH);
    const int b = file.open(memory_file_path(path_file), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    if (a != b)
        fail("readers opened differently");
    LockStep steps(mem, file, uint32_t(doc.size()));
    walk_children(steps, 0);
    // After the walk every operation still answers alike.
    steps.read(4);
    steps.read_string(8);
    steps.leave_chunk();
    steps.open_chunk();
    mem.close();
    file.close();
    delete[] block;
    return 0;
}
