#pragma once
#include <cstdint>
#include <string>

#include "player/sdk/class_desc.h"
#include "player/sdk/image_importable.h"

class FileHandleC;

// Serves a nested scene (a file of the Scene importer) as an image: renders
// the scene at the time asked for into one of the render buffers that all
// instances share, one per power-of-two size, and binds that buffer's texture.
class SceneImageImporterC : public ImageImportableI {
public:
    static constexpr uint32_t CHUNK_DATA = 0x1000;
    static constexpr uint32_t NO_FILE = 0xFFFFFFFF;

    SceneImageImporterC();
    explicit SceneImageImporterC(DocObjectI* source);
    ~SceneImageImporterC() override;
    SceneImageImporterC(const SceneImageImporterC&) = delete;
    SceneImageImporterC& operator=(const SceneImageImporterC&) = delete;

    SceneImageImporterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    // Both take the other's linked file, name and buffer index.
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    // Chunk 0x1000: the name and the linked file's save index (0xFFFFFFFF
    // for none); a load leaves the index to the reader's file patches.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;
    // A changed flag decides anew which importers need a buffer.
    void set_flag(uint8_t flag) override;

    const char* get_file_name() override { return m_sName.c_str(); }
    bool import_file(const char*, ImportHostI*) override { return false; }
    bool init_new(ImportHostI* host) override;
    bool has_properties() override { return true; }
    // Reason 1 brings the shared buffers up to date.
    void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) override;
    int get_reference_count() override { return m_pFile ? 1 : 0; }
    FileHandleC* get_reference(int index) override { return index == 0 ? m_pFile : nullptr; }
    ClassIdC get_class_id() override { return CLASS_ID_SCENE_TO_IMAGE; }
    const char* get_class_name() override { return "Scene to Image"; }
    // "<width> x <height>" of the linked scene, in a text shared by all
    // instances; unchanged when no scene is linked.
    const char* get_info() override;
    // Renders the linked scene at `time` into the shared buffer.
    void update(int time, DeviceRegistryC* devices, TickClockC* time_context) override;
    int get_duration(TickClockC* time_context) override;
    float get_start_time(TickClockC*) override { return 0.0f; }
    float get_end_time(TickClockC* time_context) override;
    ClassIdC get_default_effect() override { return ClassIdC(0, 100); }
    bool equals(ImportableI*) override { return false; }

    float get_width() override;
    float get_height() override;
    int get_data_width() override { return 0; }
    int get_data_height() override { return 0; }
    int get_data_pitch() override { return 0; }
    int get_data_bpp() override { return 0; }
    void* get_data() override { return nullptr; }
    // The shared buffer's texture; nothing without one.
    void bind_texture(GraphicsDriverC* device, int flags) override;

    FileHandleC* get_linked_file() const { return m_pFile; }
    void set_linked_file(FileHandleC* file);
    int get_buffer_index() const { return m_iBufferIndex; }
    void set_buffer_index(int index) { m_iBufferIndex = index; }

private:
    FileHandleC* m_pFile = nullptr;  // not owned; patched in after a load
    std::string m_sName = "Scene to Image";
    int m_iBufferIndex = -1;
};

// The descriptor of the built-in Scene to Image importer, class (0, 12).
class SceneImageImporterDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override { return new SceneImageImporterC(); }
    int get_class_type() const override { return CLASS_TYPE_SCENE_TO_IMAGE; }
    ClassIdC get_class_id() const override { return CLASS_ID_SCENE_TO_IMAGE; }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_IMAGE_IMPORTER; }
    const char* get_name() const override { return "Scene to Image"; }
    const char* get_description() const override { return "Scene to Image"; }
    const char* get_author() const override { return ""; }
    const char* get_legal_notice() const override { return ""; }
    const char* get_web_address() const override { return ""; }
    const char* get_help_file() const override { return "int://SceneToImageImport.html"; }

    // The one instance the player registers.
    static SceneImageImporterDescC* instance();
};
