#pragma once
#include <string>

#include "player/sdk/class_id.h"

class ChunkFileReaderC;
class DeviceRegistryC;
class FileListC;
class SceneC;

// Called during a document load with the part read so far, 0.0 to 1.0.
typedef void (*ProgressCallbackFn)(float progress);

// Where read_document puts what it reads: the player's own fields.
struct DocumentTargetC {
    SceneC* m_pScene = nullptr;
    FileListC* m_pFileList = nullptr;
    DeviceRegistryC* m_pDevices = nullptr;
    std::string* m_pMusicFileName = nullptr;
    std::string* m_pDeviceName = nullptr;
    ClassIdC* m_pDefaultDevice = nullptr;
    ProgressCallbackFn m_pProgress = nullptr;
};

// Reads the top-level chunks of an opened document into the target: file
// entries, the scene, the music file name and devices; then stores the file
// handles where file links asked for them. 0 on success; 3 when the document
// names no graphics device (the default device is made instead), or when the
// target lacks a scene, file list or device registry; otherwise the first
// failing code of a chunk. Error texts are collected in the reader.
int read_document(ChunkFileReaderC* reader, DocumentTargetC& target);
