#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "player/sdk/chunk_reader.h"
#include "player/sdk/chunk_writer.h"

// Document fields are little-endian and copied as they lie in memory.
static_assert(std::endian::native == std::endian::little, "document fields are little-endian");

// Names are stored cut to this many characters, texts of text parameters to
// TEXT_MAX_LENGTH.
inline constexpr size_t NAME_MAX_LENGTH = 255;
inline constexpr size_t TEXT_MAX_LENGTH = 1024;

// Reads consecutive fixed-size fields and stops at the first failure; a field
// keeps its old value unless it was read whole.
class ChunkFieldReaderC {
public:
    explicit ChunkFieldReaderC(ChunkFileReaderC* reader) : m_pReader(reader) {}

    template <typename T>
    ChunkFieldReaderC& operator()(T& value)
    {
        if (m_iResult == CHUNK_OK) {
            T read_value{};
            m_iResult = m_pReader->read(&read_value, sizeof(T));
            if (m_iResult == CHUNK_OK)
                value = read_value;
        }
        return *this;
    }

    // A stored string, cut to capacity - 1 characters.
    ChunkFieldReaderC& string(std::string& value, size_t capacity)
    {
        if (m_iResult == CHUNK_OK) {
            std::string read_value;
            m_iResult = m_pReader->read_string(read_value, capacity);
            if (m_iResult == CHUNK_OK)
                value = read_value;
        }
        return *this;
    }

    // Reads and drops byte_count bytes.
    ChunkFieldReaderC& skip(uint32_t byte_count)
    {
        uint8_t scratch[256];
        while (m_iResult == CHUNK_OK && byte_count > 0) {
            const uint32_t part = byte_count < sizeof(scratch) ? byte_count : sizeof(scratch);
            m_iResult = m_pReader->read(scratch, part);
            byte_count -= part;
        }
        return *this;
    }

    int result() const { return m_iResult; }

private:
    ChunkFileReaderC* m_pReader;
    int m_iResult = CHUNK_OK;
};

// Writes consecutive fields; result() is the first failure, or 0.
class ChunkFieldWriterC {
public:
    explicit ChunkFieldWriterC(ChunkWriterI* writer) : m_pWriter(writer) {}

    template <typename T>
    ChunkFieldWriterC& operator()(const T& value)
    {
        note(m_pWriter->write(&value, sizeof(T)));
        return *this;
    }

    // Writes the first max_length characters of the text.
    ChunkFieldWriterC& string(const std::string& value, size_t max_length)
    {
        if (value.size() > max_length)
            note(m_pWriter->write_string(value.substr(0, max_length).c_str()));
        else
            note(m_pWriter->write_string(value.c_str()));
        return *this;
    }

    // Records the result of a nested save or write.
    void note(int result)
    {
        if (m_iResult == 0)
            m_iResult = result;
    }

    int result() const { return m_iResult; }

private:
    ChunkWriterI* m_pWriter;
    int m_iResult = 0;
};

// Loads of nested objects end their loops with 1 at the normal end; both
// count as success for the caller.
inline bool chunk_load_failed(int result) { return result != CHUNK_OK && result != CHUNK_END; }
