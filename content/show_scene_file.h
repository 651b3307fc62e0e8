#pragma once
#include <cstdint>
#include <string>

#include "player/sdk/importable.h"

class SceneC;

// A nested scene as the content tool writes it: the file of the built-in
// Scene importer, class (0, 11), whose data is one chunk 0x1000 (version 1)
// holding the scene's own chunks. The Scene effect plays it.
class ShowSceneFileC : public ImportableI {
public:
    static constexpr uint32_t CHUNK_SCENE = 0x1000;

    // Owns a new empty scene.
    ShowSceneFileC();
    explicit ShowSceneFileC(DocObjectI* source);
    ~ShowSceneFileC() override;
    ShowSceneFileC(const ShowSceneFileC&) = delete;
    ShowSceneFileC& operator=(const ShowSceneFileC&) = delete;

    ShowSceneFileC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    // The nested scene's name.
    const char* get_file_name() override;
    void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) override;
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_IMPORTER; }
    ClassIdC get_class_id() override { return CLASS_ID_SCENE_IMPORTER; }
    const char* get_class_name() override { return "Scene"; }
    // "<width> x <height>, <n> layers".
    const char* get_info() override;
    void update(int, DeviceRegistryC*, TickClockC*) override { }
    // The scene's length in ticks.
    int get_duration(TickClockC*) override;
    float get_start_time(TickClockC*) override { return 0.0f; }
    float get_end_time(TickClockC*) override;
    ClassIdC get_default_effect() override { return CLASS_ID_SCENE_EFFECT; }
    bool equals(ImportableI*) override { return false; }

    SceneC* get_scene() const { return m_pScene; }

private:
    SceneC* m_pScene = nullptr;
    std::string m_sInfo;
};
