/*
 * Copies a fixture's bytes, opens them in memory and enters the outer chunk, all in the
 * constructor, so a test can load an object straight away once open_result gives CHUNK_OK.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "player/sdk/chunk_reader.h"
#include "tests/player/sdk/chunk_fixture.h"

// A reader with a class registry on a fixture's bytes, standing inside the
// fixture's outer chunk.
class RegistryReaderC : public MemChunkReaderC {
public:
    RegistryReaderC(const std::vector<uint8_t>& bytes, ClassRegistryC* registry)
        : MemChunkReaderC(registry), m_aBytes(bytes)
    {
        m_iOpenResult = open_memory(m_aBytes.data(), static_cast<uint32_t>(m_aBytes.size()), DOCUMENT_SIGNATURE,
                                    DOCUMENT_SIGNATURE_LENGTH);
        // The outer chunk is entered only after a good open, so m_iOpenResult keeps the first
        // failure.
        if (m_iOpenResult == CHUNK_OK)
            m_iOpenResult = open_chunk();
    }
    int open_result() const { return m_iOpenResult; }
    std::vector<std::string> errors() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < get_error_count(); ++i)
            texts.push_back(get_error_text(i));
        return texts;
    }

private:
    // An own copy, since the reader works on this memory and callers pass temporaries.
    std::vector<uint8_t> m_aBytes;
    int m_iOpenResult;
};
