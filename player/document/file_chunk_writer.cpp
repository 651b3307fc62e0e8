/*
 * Forwards the chunk calls to a writer in memory and touches the disk only in close, so the size
 * and content are final before a file is created.
 */
#include "player/document/file_chunk_writer.h"

#include <cstdio>
#include <utility>

#include "player/sdk/chunk_reader.h"

FileChunkWriterC::FileChunkWriterC(std::string path) : m_sPath(std::move(path)) {}

int FileChunkWriterC::open(const char* signature, int signature_length)
{
    return m_oBuffer.open(signature, signature_length);
}

int FileChunkWriterC::close()
{
    // Runs first, so that an error in the document returns before any file is opened.
    const int result = m_oBuffer.close();
    if (result != CHUNK_OK)
        return result;
    if (m_sPath.empty())
        return CHUNK_NONE;
    const std::string temporary = m_sPath + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return CHUNK_NONE;
    const size_t size = m_oBuffer.size();
    bool ok = std::fwrite(m_oBuffer.data(), 1, size, file) == size;
    // fclose runs even after a failed write, to free the handle. Its own result counts too, since
    // buffered bytes may reach the disk only then.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), m_sPath.c_str()) != 0) {
        // After a failed write or rename the partial file is removed and the previous target
        // stays.
        std::remove(temporary.c_str());
        return CHUNK_ERROR;
    }
    return CHUNK_OK;
}

void FileChunkWriterC::begin_chunk(uint32_t id, uint32_t version)
{
    m_oBuffer.begin_chunk(id, version);
}

void FileChunkWriterC::end_chunk() { m_oBuffer.end_chunk(); }

int FileChunkWriterC::write(const void* data, uint32_t byte_count)
{
    return m_oBuffer.write(data, byte_count);
}

int FileChunkWriterC::write_string(const char* text) { return m_oBuffer.write_string(text); }
