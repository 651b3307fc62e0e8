#pragma once
// Shared body of the picture fuzz targets: the input (after a kind's fixed
// prefix) becomes a picture's stored bytes inside a well-formed file entry,
// or, when its first byte is odd, the file entry's chunk data itself. The
// load decodes and resamples; the importer then saves and describes itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"
#include "plugins/images/gl_image_importer.h"

namespace fuzz_images {

inline int load_wrapped(GLImageImporterC& importer, const std::vector<std::uint8_t>& chunk_data)
{
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(0x7777, 1);
    writer.write(chunk_data.data(), static_cast<uint32_t>(chunk_data.size()));
    writer.end_chunk();
    writer.close();
    MemChunkReaderC reader;
    if (reader.open_memory(writer.data(), static_cast<uint32_t>(writer.size()), DOCUMENT_SIGNATURE,
                           DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK ||
        reader.open_chunk() != CHUNK_OK)
        return CHUNK_ERROR;
    return importer.load(&reader);
}

// The chunks of a file entry holding `stored` as the picture's bytes.
inline std::vector<std::uint8_t> entry_chunks(const std::vector<std::uint8_t>& stored)
{
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(GLImageImporterC::CHUNK_NAME, 1);
    writer.write_string("fuzz");
    writer.end_chunk();
    writer.begin_chunk(GLImageImporterC::CHUNK_LOADED, 1);
    const std::uint8_t loaded = 1;
    writer.write(&loaded, 1);
    writer.end_chunk();
    writer.begin_chunk(GLImageImporterC::CHUNK_BYTES, 1);
    const auto count = static_cast<std::uint32_t>(stored.size());
    writer.write(&count, sizeof(count));
    writer.write(stored.data(), count);
    writer.end_chunk();
    writer.close();
    return std::vector<std::uint8_t>(writer.bytes().begin() + DOCUMENT_SIGNATURE_LENGTH, writer.bytes().end());
}

inline void run(GLImageImporterC& importer, const std::vector<std::uint8_t>& prefix, const std::uint8_t* data,
                std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return;
    const bool raw_chunks = (data[0] & 1) != 0;
    std::vector<std::uint8_t> bytes(prefix);
    bytes.insert(bytes.end(), data + 1, data + size);
    load_wrapped(importer, raw_chunks ? bytes : entry_chunks(bytes));
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(0x7777, 1);
    importer.save(&writer);
    writer.end_chunk();
    writer.close();
    importer.get_info();
    // Every pixel the upload would read must be there.
    if (const auto* pixels = static_cast<const volatile std::uint8_t*>(importer.get_data())) {
        const std::size_t count = static_cast<std::size_t>(importer.get_data_width()) *
                                  importer.get_data_height() * (importer.get_data_bpp() / 8);
        if (count > 0)
            (void)pixels[count - 1];
    }
}

}  // namespace fuzz_images
