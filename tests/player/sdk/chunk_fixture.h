#pragma once
#include <cstdint>
#include <vector>

#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/doc_object.h"

// Documents for load tests: one outer chunk that holds what an object's
// save wrote, or raw fields written by hand.
class ChunkFixtureC {
public:
    static constexpr uint32_t OUTER_ID = 0x7777;

    ChunkFixtureC()
    {
        m_writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
        m_writer.begin_chunk(OUTER_ID, 1);
    }

    ChunkWriterI* writer() { return &m_writer; }
    ChunkFixtureC& begin(uint32_t id, uint32_t version = 1)
    {
        m_writer.begin_chunk(id, version);
        return *this;
    }
    ChunkFixtureC& end()
    {
        m_writer.end_chunk();
        return *this;
    }
    template <typename T>
    ChunkFixtureC& put(T value)
    {
        m_writer.write(&value, sizeof(T));
        return *this;
    }
    ChunkFixtureC& u8(int value) { return put(static_cast<uint8_t>(value)); }
    ChunkFixtureC& i32(int32_t value) { return put(value); }
    ChunkFixtureC& f32(float value) { return put(value); }
    ChunkFixtureC& text(const char* value)
    {
        m_writer.write_string(value);
        return *this;
    }

    // Closes the outer chunk and the container; the bytes of the document.
    const std::vector<uint8_t>& finish()
    {
        if (!m_bFinished) {
            m_writer.end_chunk();
            m_iCloseResult = m_writer.close();
            m_bFinished = true;
        }
        return m_writer.bytes();
    }
    int close_result() const { return m_iCloseResult; }

private:
    MemChunkWriterC m_writer;
    bool m_bFinished = false;
    int m_iCloseResult = -1;
};

// A reader opened on a fixture's document and standing inside its outer chunk.
class FixtureReaderC : public MemChunkReaderC {
public:
    explicit FixtureReaderC(const std::vector<uint8_t>& bytes) : m_aBytes(bytes)
    {
        m_iOpenResult = open_memory(m_aBytes.data(), static_cast<uint32_t>(m_aBytes.size()),
                                    DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
        if (m_iOpenResult == CHUNK_OK)
            m_iOpenResult = open_chunk();
    }
    int open_result() const { return m_iOpenResult; }

private:
    std::vector<uint8_t> m_aBytes;
    int m_iOpenResult;
};

// Saves `object` inside the outer chunk; the save's result goes to `result`.
inline std::vector<uint8_t> save_document(DocObjectI* object, int* result = nullptr)
{
    ChunkFixtureC fixture;
    const int saved = object->save(fixture.writer());
    if (result)
        *result = saved;
    return fixture.finish();
}

// Loads `object` from a document made by save_document or a fixture.
inline int load_document(const std::vector<uint8_t>& bytes, DocObjectI* object)
{
    FixtureReaderC reader(bytes);
    if (reader.open_result() != CHUNK_OK)
        return -1;
    return object->load(&reader);
}
