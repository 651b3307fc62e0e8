#pragma once
#include <string>

#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_writer.h"

// Writes a chunked document to a file. The document is built in memory and
// written by close, through a temporary file beside the target that replaces
// it only once complete, so a failed save never leaves a cut-off document.
class FileChunkWriterC : public ChunkWriterI {
public:
    explicit FileChunkWriterC(std::string path);
    FileChunkWriterC(const FileChunkWriterC&) = delete;
    FileChunkWriterC& operator=(const FileChunkWriterC&) = delete;
    ~FileChunkWriterC() override = default;

    int open(const char* signature, int signature_length) override;
    // As MemChunkWriterC::close, then writes the file: CHUNK_NONE when it
    // cannot be created, CHUNK_ERROR when writing it fails. Nothing is
    // written when the document is incomplete.
    int close() override;
    void begin_chunk(uint32_t id, uint32_t version) override;
    void end_chunk() override;
    int write(const void* data, uint32_t byte_count) override;
    int write_string(const char* text) override;

private:
    std::string m_sPath;
    MemChunkWriterC m_oBuffer;
};
