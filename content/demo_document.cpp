/*
 * Builds the show in memory, then writes it to disk through a source that borrows the show's
 * parts.
 */
#include "content/demo_document.h"

#include "content/show.h"
#include "player/document/file_chunk_writer.h"
#include "player/runtime/document_writer.h"

int write_demo_document(const std::string& path)
{
    ShowDocumentC document;
    build_show(document);
    DocumentSourceC source;
    // These point into `document`, which must stay alive until write_document returns.
    source.m_pScene = &document.scene;
    source.m_pFileList = &document.files;
    source.m_pDevices = &document.devices;
    source.m_sMusicFileName = document.music_file_name.c_str();
    FileChunkWriterC writer(path);
    return write_document(&writer, source);
}
