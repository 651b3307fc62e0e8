#pragma once

class DeviceRegistryC;
class FileListC;
class SceneC;

// Initialises every effect and importable of a document in one call; the
// device window keeps its address for when its context exists.
class SceneInitializerC {
public:
    SceneInitializerC() = default;
    virtual ~SceneInitializerC() = default;

    // None of the three is owned.
    void set_scene(SceneC* scene) { m_pScene = scene; }
    void set_file_list(FileListC* files) { m_pFileList = files; }
    void set_device_registry(DeviceRegistryC* devices) { m_pDevices = devices; }
    // Nothing happens unless scene, file list and devices are all set.
    void initialize_all(int reason);

private:
    SceneC* m_pScene = nullptr;
    FileListC* m_pFileList = nullptr;
    DeviceRegistryC* m_pDevices = nullptr;
};
