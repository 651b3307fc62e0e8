// The shared frame of the document fuzz targets: a fuzzed document is a
// fixed device chunk followed by the fuzzer's bytes, read into a scene, a
// file list and a device registry, and written back after the target's walk.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/document/file_list.h"
#include "player/document/mem_chunk_writer.h"
#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/document_reader.h"
#include "player/runtime/document_writer.h"

// A document's start holding one device chunk: the device's class, its
// name and `payload` after them.
inline std::vector<uint8_t> fuzz_device_prefix(const ClassIdC& device, const char* name,
                                               const std::vector<uint8_t>& payload)
{
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(0x5000, 0x10001);
    const uint32_t words[] = {device.get_first(), device.get_second()};
    writer.write(words, sizeof(words));
    writer.write_string(name);
    if (!payload.empty())
        writer.write(payload.data(), static_cast<uint32_t>(payload.size()));
    writer.end_chunk();
    writer.close();
    return writer.bytes();
}

struct FuzzDocumentC {
    SceneC scene;
    FileListC files;
    DeviceRegistryC devices;
    std::string music;

    // Reads prefix + data; false when the document does not load.
    bool read(ClassRegistryC* registry, const std::vector<uint8_t>& prefix, const uint8_t* data, size_t size)
    {
        std::vector<uint8_t> document(prefix);
        document.insert(document.end(), data, data + size);
        MemChunkReaderC reader(registry);
        if (reader.open_memory(document.data(), static_cast<uint32_t>(document.size()), DOCUMENT_SIGNATURE,
                               DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK)
            std::abort();
        DocumentTargetC target;
        target.m_pScene = &scene;
        target.m_pFileList = &files;
        target.m_pDevices = &devices;
        target.m_pMusicFileName = &music;
        const int result = read_document(&reader, target);
        return result == CHUNK_OK || result == CHUNK_NONE;
    }

    void write()
    {
        MemChunkWriterC writer;
        DocumentSourceC source;
        source.m_pScene = &scene;
        source.m_pFileList = &files;
        source.m_pDevices = &devices;
        source.m_sMusicFileName = music.c_str();
        write_document(&writer, source);
    }
};
