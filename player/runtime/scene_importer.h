#pragma once
#include <cstdint>

#include "player/sdk/class_desc.h"
#include "player/sdk/importable.h"

class FileParameterC;
class SceneC;

// A whole composition held as a file of the document: the nested scene that
// the Scene effect and the Scene to Image importer play. Its file data is one
// chunk 0x1000 (version 1) holding the scene's own chunks.
class SceneImporterC : public ImportableI {
public:
    static constexpr uint32_t CHUNK_SCENE = 0x1000;

    // Owns a new empty scene.
    SceneImporterC();
    // Snapshot shell of `source`: holds a clone of its scene once restored.
    explicit SceneImporterC(DocObjectI* source);
    ~SceneImporterC() override;
    SceneImporterC(const SceneImporterC&) = delete;
    SceneImporterC& operator=(const SceneImporterC&) = delete;

    SceneImporterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    // A copy of the other's scene.
    void copy(const DocObjectI* other) override;
    // The scene restored from the other's.
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    // The nested scene's name.
    const char* get_file_name() override;
    // A scene cannot be imported from a file.
    bool import_file(const char* file_name, ImportHostI* host) override;
    bool init_new(ImportHostI* host) override;
    bool has_properties() override { return true; }
    // Initialises the nested scene's effects.
    void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) override;
    // The files the nested scene's file links hold: per animated link each
    // key with a file, else 1 for a link with a constant file.
    int get_reference_count() override;
    FileHandleC* get_reference(int index) override;
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_IMPORTER; }
    ClassIdC get_class_id() override { return CLASS_ID_SCENE_IMPORTER; }
    const char* get_class_name() override { return "Scene"; }
    // "<width> x <height>, <layers> layers", in a text shared by all instances.
    const char* get_info() override;
    void update(int, DeviceRegistryC*, TickClockC*) override {}
    // The scene's length in ticks.
    int get_duration(TickClockC* time_context) override;
    float get_start_time(TickClockC*) override { return 0.0f; }
    // Length x accuracy / 256.
    float get_end_time(TickClockC* time_context) override;
    ClassIdC get_default_effect() override { return CLASS_ID_SCENE_EFFECT; }
    bool equals(ImportableI*) override { return false; }
    virtual SceneC* get_scene() { return m_pScene; }

private:
    // Calls `visit` with every file that a file link of the scene holds, in
    // layer, effect, group and parameter order; stops when it returns false.
    template <typename Visit>
    void for_each_reference(Visit&& visit) const;

    SceneC* m_pScene = nullptr;
    // Set while the nested scene's effects are being initialised.
    bool m_bInitializing = false;
};

// The descriptor of the built-in Scene importer, class (0, 11).
class SceneImporterDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override { return new SceneImporterC(); }
    int get_class_type() const override { return CLASS_TYPE_SCENE_IMPORTER; }
    ClassIdC get_class_id() const override { return CLASS_ID_SCENE_IMPORTER; }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_IMPORTER; }
    const char* get_name() const override { return "Scene"; }
    const char* get_description() const override { return "Scene"; }
    const char* get_author() const override { return ""; }
    const char* get_legal_notice() const override { return ""; }
    const char* get_web_address() const override { return ""; }
    const char* get_help_file() const override { return "int://SceneImport.html"; }

    // The one instance the player registers.
    static SceneImporterDescC* instance();
};
