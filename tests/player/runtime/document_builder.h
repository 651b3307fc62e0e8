/*
 * Builds a document in memory through chained calls: the constructor opens the writer with the
 * signature, each call appends one complete top-level chunk, and finish() closes the writer and
 * returns the bytes. Chunks land in call order, which also fixes the index of each file entry.
 * Ids, versions and contents are not checked against each other, so tests can write chunks that a
 * reader must skip or refuse.
 */
#pragma once
// Documents written chunk by chunk, with the fakes' own saves for the
// contents, so tests can put any chunk in any place.
#include <cstdint>
#include <string>
#include <vector>

#include "player/document/mem_chunk_writer.h"
#include "player/document/scene.h"
#include "player/sdk/chunk_reader.h"
#include "tests/player/document/document_fakes.h"

constexpr uint32_t DOC_VERSION = 0x10001;

class DocumentBuilderC {
public:
    DocumentBuilderC() { m_writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH); }

    ChunkWriterI* writer() { return &m_writer; }

    // A chunk holding `words`.
    DocumentBuilderC& chunk(uint32_t id, uint32_t version, std::vector<uint32_t> words = {})
    {
        m_writer.begin_chunk(id, version);
        for (uint32_t word : words)
            m_writer.write(&word, sizeof(word));
        m_writer.end_chunk();
        return *this;
    }
    DocumentBuilderC& image(const char* file_name, uint32_t file_id = 0xFFFFFFFF, ClassIdC class_id = FAKE_IMAGE_CLASS,
                            int payload = 0, uint32_t version = DOC_VERSION)
    {
        m_writer.begin_chunk(0x1000, version);
        // Version 0x10000 alone lacks the flags and file id. Lower versions such as 0x00001 have
        // them, so this tests for inequality and not for a lower bound.
        if (version != 0x10000)
            words({0, file_id});
        words({class_id.get_first(), class_id.get_second()});
        m_writer.write_string(file_name);
        FakeImageC data(file_name, 4096);
        data.m_iPayload = payload;
        data.save(&m_writer);
        m_writer.end_chunk();
        return *this;
    }
    DocumentBuilderC& folder(const char* name, uint32_t file_id = 0xFFFFFFFF)
    {
        m_writer.begin_chunk(0x1000, DOC_VERSION);
        // The first word holds the flags, 1 for a folder and 0 for an image. A folder has no class
        // id and no contents.
        words({1, file_id});
        m_writer.write_string(name);
        m_writer.end_chunk();
        return *this;
    }
    DocumentBuilderC& device(ClassIdC class_id = FAKE_DEVICE_CLASS, const char* name = "Fake Device",
                             int32_t payload = 0)
    {
        m_writer.begin_chunk(0x5000, DOC_VERSION);
        words({class_id.get_first(), class_id.get_second()});
        m_writer.write_string(name);
        m_writer.write(&payload, sizeof(payload));
        m_writer.end_chunk();
        return *this;
    }
    DocumentBuilderC& music(const char* name)
    {
        m_writer.begin_chunk(0x4000, DOC_VERSION);
        m_writer.write_string(name);
        m_writer.end_chunk();
        return *this;
    }
    DocumentBuilderC& scene(SceneC& scene, uint32_t version = DOC_VERSION)
    {
        m_writer.begin_chunk(0x2000, version);
        // Links are saved as the save indices of their handles, so set those before this call.
        scene.save(&m_writer);
        m_writer.end_chunk();
        return *this;
    }
    // The reference points into this builder and is valid only while it lives. Some tests call
    // this twice and expect the same bytes.
    const std::vector<uint8_t>& finish()
    {
        m_writer.close();
        return m_writer.bytes();
    }

private:
    void words(std::initializer_list<uint32_t> list)
    {
        for (uint32_t word : list)
            m_writer.write(&word, sizeof(word));
    }

    MemChunkWriterC m_writer;
};
