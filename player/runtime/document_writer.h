#pragma once

class ChunkWriterI;
class DeviceRegistryC;
class FileListC;
class SceneC;

// What a whole document holds. Any part may be null (a document without
// devices makes the reader fall back to the default device).
struct DocumentSourceC {
    SceneC* m_pScene = nullptr;
    FileListC* m_pFileList = nullptr;
    DeviceRegistryC* m_pDevices = nullptr;
    const char* m_sMusicFileName = nullptr;  // no chunk when null or empty
};

// Writes a whole document in the form read_document reads: the signature,
// the music file name, one chunk per device, one file entry per handle (each
// handle's save index becomes its entry's position, so file links can name
// it), then the scene. Opens and closes the writer; 0 on success, else the
// first failure.
int write_document(ChunkWriterI* writer, const DocumentSourceC& source);
