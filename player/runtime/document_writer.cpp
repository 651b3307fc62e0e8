/*
 * Saves a document as a run of top-level chunks that read_document can load back. write_document
 * passes its fields and the save results of the parts through one ChunkFieldWriterC, so after a
 * successful open a failure does not stop the writing but shows in the value returned at the end.
 * The chunk IDs and the field order must stay in step with document_reader.cpp.
 */
#include "player/runtime/document_writer.h"

#include <cstdint>

#include "player/document/file_list.h"
#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/device_part.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/importable.h"

namespace {

constexpr uint32_t VERSION = 0x10001;
constexpr uint32_t CHUNK_FILE_ENTRY = 0x1000;
constexpr uint32_t CHUNK_SCENE = 0x2000;
constexpr uint32_t CHUNK_MUSIC_NAME = 0x4000;
constexpr uint32_t CHUNK_DEVICE = 0x5000;

// The flags come first because the reader needs them to decide whether a class ID follows.
void write_file_entry(ChunkWriterI* writer, FileHandleC* handle, ChunkFieldWriterC& out)
{
    ImportableI* importable = handle->get_importable();
    if (!handle->is_folder() && !importable) {
        // Neither a folder nor a file: there is no class to name.
        out.note(CHUNK_ERROR);
        return;
    }
    writer->begin_chunk(CHUNK_FILE_ENTRY, VERSION);
    out(static_cast<uint32_t>(handle->get_flags()))(static_cast<uint32_t>(handle->get_file_id()));
    if (handle->is_folder()) {
        out.string(handle->get_name(), NAME_MAX_LENGTH);
    } else {
        const ClassIdC class_id = importable->get_class_id();
        const char* file_name = importable->get_file_name();
        // A missing file name is written as an empty string, so the name field is there either way
        // and the importable's own data follows it.
        out(class_id.get_first())(class_id.get_second()).string(file_name ? file_name : "", NAME_MAX_LENGTH);
        out.note(importable->save(writer));
    }
    writer->end_chunk();
}

}  // namespace

int write_document(ChunkWriterI* writer, const DocumentSourceC& source)
{
    if (!writer)
        return CHUNK_NONE;
    ChunkFieldWriterC out(writer);
    // If opening fails, nothing more is written and close is not called.
    out.note(writer->open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH));
    if (out.result() != CHUNK_OK)
        return out.result();

    if (source.m_sMusicFileName && source.m_sMusicFileName[0]) {
        writer->begin_chunk(CHUNK_MUSIC_NAME, VERSION);
        out.string(source.m_sMusicFileName, NAME_MAX_LENGTH);
        writer->end_chunk();
    }
    if (DeviceRegistryC* devices = source.m_pDevices) {
        for (int i = 0; i < devices->get_device_count(); ++i) {
            DevicePartC* device = devices->get_device(i);
            const ClassIdC class_id = device->get_class_id();
            const char* name = device->get_class_name();
            writer->begin_chunk(CHUNK_DEVICE, VERSION);
            out(class_id.get_first())(class_id.get_second()).string(name ? name : "", NAME_MAX_LENGTH);
            out.note(device->save(writer));
            writer->end_chunk();
        }
    }
    if (FileListC* files = source.m_pFileList) {
        // File links store the position of their file's entry.
        for (int i = 0; i < files->get_file_count(); ++i)
            files->get_file(i)->set_save_index(i);
        // A separate pass, so that all indexes are set before the first entry is saved.
        for (int i = 0; i < files->get_file_count(); ++i)
            write_file_entry(writer, files->get_file(i), out);
    }
    if (source.m_pScene) {
        writer->begin_chunk(CHUNK_SCENE, VERSION);
        out.note(source.m_pScene->save(writer));
        writer->end_chunk();
    }
    // Closed even after an earlier failure, and its own result counts too.
    out.note(writer->close());
    return out.result();
}
