// Fuzz target: arbitrary bytes as the data of a scene file entry, a saved
// exposed-parameter table or a KRT Player effect. The first byte picks
// which; the loaded object is then saved again, so whatever a load leaves
// behind must hold up. A scene's terrain pages are linked as a frame links
// them, however many share a place.
#include <cstdint>
#include <vector>

#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"
#include "engine/scene/tsg_camera_node.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_params.h"
#include "plugins/krt/krt_terrain_links.h"

namespace {

int load_wrapped(DocObjectI& object, const uint8_t* data, size_t size)
{
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(0x7777, 1);
    writer.write(data, static_cast<uint32_t>(size));
    writer.end_chunk();
    writer.close();
    MemChunkReaderC reader;
    if (reader.open_memory(writer.data(), static_cast<uint32_t>(writer.size()), DOCUMENT_SIGNATURE,
                           DOCUMENT_SIGNATURE_LENGTH) != CHUNK_OK ||
        reader.open_chunk() != CHUNK_OK)
        return CHUNK_ERROR;
    return object.load(&reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    DocObjectI* object = nullptr;
    switch (data[0] % 3) {
    case 0:
        object = new KrtSceneParamsC();
        break;
    case 1:
        object = new KrtSceneImporterC();
        break;
    default:
        object = new KrtPlayerEffectC();
        break;
    }
    load_wrapped(*object, data + 1, size - 1);
    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    writer.begin_chunk(0x7777, 1);
    object->save(&writer);
    writer.end_chunk();
    writer.close();
    if (auto* importer = dynamic_cast<KrtSceneImporterC*>(object)) {
        importer->get_info();
        for (int i = 0; i < importer->get_camera_count(); ++i)
            importer->get_camera_node(i)->GetName();
        KrtTerrainLinksC terrain;
        terrain.collect(importer->get_root()->Get());
    }
    if (auto* effect = dynamic_cast<KrtPlayerEffectC*>(object)) {
        // The first notification after a load, with no file linked.
        for (int i = 0; i < effect->get_gizmo_count(); ++i)
            effect->get_gizmo(i);
    }
    object->release();
    return 0;
}
