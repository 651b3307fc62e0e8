#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/tsg_loaded_scene.h"
#include "engine/core/tsg_smart_pointer.h"
#include "player/sdk/importable.h"

class TsgCameraNode;
class TsgStream;
class TsgNode;

inline constexpr ClassIdC CLASS_ID_KRT_SCENE{0x66600009, 0x10};
inline constexpr ClassIdC CLASS_ID_KRT_PLAYER{0x6660000A, 0x10};

// A scene of the engine held as a file of the document: its data is the
// scene's stream, loaded into an object graph whose root node and camera
// nodes the scene player draws.
class KrtSceneImporterC : public ImportableI {
public:
    static constexpr uint32_t CHUNK_HEADER = 0x1000;
    static constexpr uint32_t CHUNK_STREAM = 0x2000;
    static constexpr uint32_t CHUNK_VERSION = 104;
    // Load's result when the camera list cannot be built.
    static constexpr int LOAD_NO_CAMERAS = 100;
    // Load's result when the scene stream does not load: the document fails
    // as it does for a picture that cannot be decoded, the reason in its
    // error list. A stream whose first object is no node loads, with no root.
    static constexpr int LOAD_STREAM_FAILED = 7;
    // Save's result when the scene cannot be written to a buffer.
    static constexpr int SAVE_STREAM_FAILED = 4;

    KrtSceneImporterC();
    // Snapshot shell of `source`: owns nothing.
    explicit KrtSceneImporterC(DocObjectI* source);
    ~KrtSceneImporterC() override;
    KrtSceneImporterC(const KrtSceneImporterC&) = delete;
    KrtSceneImporterC& operator=(const KrtSceneImporterC&) = delete;

    KrtSceneImporterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    void copy(const DocObjectI*) override {}
    // Name, file references and header words 1 to 3.
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    const char* get_file_name() override { return m_sFileName.c_str(); }
    // The name a scene made in memory is saved under.
    void set_file_name(const char* name) { m_sFileName = name ? name : ""; }
    bool import_file(const char* file_name, ImportHostI* host) override;
    // The scene graph tree dialog, titled by the file name.
    bool show_properties(DeviceRegistryC* devices, TickClockC* time_context, void* host_files) override;
    bool has_properties() override { return true; }
    void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) override;
    int get_reference_count() override;
    FileHandleC* get_reference(int index) override;
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_IMPORTER; }
    ClassIdC get_class_id() override { return CLASS_ID_KRT_SCENE; }
    const char* get_class_name() override { return "OKT KRT Scene"; }
    // "<n> nodes | disk <kB>KB | mem <kB>KB", in a text shared by all instances.
    const char* get_info() override;
    void update(int, DeviceRegistryC*, TickClockC*) override {}
    int get_duration(TickClockC* time_context) override;
    float get_start_time(TickClockC* time_context) override;
    float get_end_time(TickClockC* time_context) override;
    ClassIdC get_default_effect() override { return CLASS_ID_KRT_PLAYER; }

    virtual void get_header_words(int32_t* word0, int32_t* word1, int32_t* word2, int32_t* word3) const;
    // Refills the camera list with the camera nodes below the root, depth
    // first, parents before their children.
    virtual bool collect_cameras();
    virtual TsgSmartPointer<TsgNode>* get_root() { return &m_spRoot; }
    virtual int get_camera_count() const { return static_cast<int>(m_aCameras.size()); }
    virtual TsgCameraNode* get_camera_node(int index) const;

    // Nodes at any depth below the root, the root not counted.
    int count_scene_nodes() const;

private:
    void release_root();
    // The chunks of a load, under the load's host context.
    int load_chunks(ChunkFileReaderC* reader);
    // Makes the stream's first top-level object the root when it is a node,
    // and takes over what the load made with it.
    void take_root_from(TsgStream& stream);

    std::string m_sFileName;
    std::vector<FileHandleC*> m_aFileRefs;
    int32_t m_aiHeader[4] = {};
    TsgSmartPointer<TsgNode> m_spRoot;
    // Every object the load of the scene made, held until the scene is let
    // go: the scene's plain links keep nothing themselves.
    TsgLoadedScene m_aLoaded;
    std::vector<TsgCameraNode*> m_aCameras;
};

// The importable as a scene importer when it is of that class, else null;
// a class check instead of a cast, since the frame asks every time.
inline KrtSceneImporterC* as_krt_scene(ImportableI* importable)
{
    return importable && importable->get_class_id() == CLASS_ID_KRT_SCENE ? static_cast<KrtSceneImporterC*>(importable)
                                                                         : nullptr;
}
