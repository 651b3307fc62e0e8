// Fuzz target: arbitrary bytes as the chunks of an Extended Image effect.
// What loads is then drawn (without a device: the copies and their box are
// built, nothing reaches OpenGL) at a few times, hit-tested and saved again.
#include <cstdint>

#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/vec2f.h"
#include "plugins/extimage/ext_image_effect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    MemChunkWriterC wrapper;
    wrapper.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    wrapper.begin_chunk(0x7777, 1);
    wrapper.write(data, static_cast<uint32_t>(size));
    wrapper.end_chunk();
    wrapper.close();
    MemChunkReaderC reader;
    if (reader.open_memory(wrapper.data(), static_cast<uint32_t>(wrapper.size()), DOCUMENT_SIGNATURE,
                           DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK ||
        reader.open_chunk() != CHUNK_OK)
        return 0;
    auto* effect = new ExtImageEffectC();
    effect->load(&reader);
    for (int time : {0, 1, 4096, -5000, 1 << 30}) {
        effect->do_frame(time, nullptr, nullptr);
        const Vec2fC point(0.0f, 0.0f);
        effect->hit_test(&point);
    }
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    effect->save(&writer);
    writer.close();
    effect->release();
    return 0;
}
