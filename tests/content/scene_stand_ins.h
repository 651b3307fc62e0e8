/*
 * Reads a Scene effect and its scene file out of a chunked document and exposes what was loaded,
 * without drawing anything. Both classes load through one chunk loop, which passes each version 1
 * chunk to the class's own handler and stops at the first failure. The effect fills two parameter
 * groups, while the importer fills a whole nested scene. They refer to each other by class id: the
 * effect's file parameter asks for (0, 11), and the importer names (0, 10) as its default effect,
 * so the ids must change together.
 */
#pragma once
// Stand-ins for the player's Scene effect and Scene importer,
// built from their document layout alone, so a document of the content tool
// loads as the player will load it.
#include "player/document/scene.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/effect.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/importable.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/vector2_parameter.h"

// The loops of the effect's and the importer's chunks: handle(id) for each
// chunk of version 1, others skipped.
template <typename Handle> int load_version_1_chunks(ChunkFileReaderC* reader, Handle&& handle)
{
    int result;
    // Running out of chunks ends the loop with CHUNK_END, which the last line turns into success;
    // any other result that stops the loop goes back to the caller as it is.
    while ((result = reader->open_chunk()) == CHUNK_OK) {
        const int loaded = reader->get_chunk_version() == 1 ? handle(reader->get_chunk_id()) : CHUNK_OK;
        // A failed handler returns at once with its chunk still open, so the caller must give up
        // on the reader rather than read on.
        if (chunk_load_failed(loaded))
            return loaded;
        // Skipped chunks are closed too, so that the next open starts after them.
        result = reader->close_chunk();
        if (chunk_load_failed(result))
            return result;
    }
    return result == CHUNK_END ? CHUNK_OK : result;
}

class StandInSceneEffectC : public EffectI {
public:
    // Builds the groups before any load, since load and the accessors use both pointers unchecked.
    StandInSceneEffectC()
    {
        const Vec2fC zero(0, 0);
        const Vec2fC one(1, 1);
        m_pTransform = ParamListGroupC::create(this, "Transform", 0);
        m_pTransform->add_param(
            Vector2ParameterC::create(m_pTransform, "Position", &zero, 0, 129, true, &zero, &zero, 0.1f));
        m_pTransform->add_param(
            Vector2ParameterC::create(m_pTransform, "Scale", &one, 1, 33, true, &zero, &zero, 0.01f));
        m_pAttributes = ParamListGroupC::create(this, "Attributes", 1);
        m_pAttributes->add_param(
            FileParameterC::create(m_pAttributes, "Scene", SuperClassIdC(), ClassIdC(0, 11), 0, 8, true));
        IntParameterC* clear = IntParameterC::create(m_pAttributes, "Clear Layout", 1, 1, 2, true, 0, 1, 1);
        clear->add_label(1, "On");
        clear->add_label(0, "Off");
        m_pAttributes->add_param(clear);
    }
    // Releases only the two groups made in the constructor; the parameters were handed over to
    // them.
    ~StandInSceneEffectC() override
    {
        DataObjectI::release(m_pTransform);
        DataObjectI::release(m_pAttributes);
    }

    StandInSceneEffectC* create() override { return new StandInSceneEffectC(); }
    DocObjectI* create_from(DocObjectI*) override { return nullptr; }
    void copy(const DocObjectI*) override { }
    void restore(const DocObjectI*) override { }
    int save(ChunkWriterI*) override { return CHUNK_ERROR; }
    int load(ChunkFileReaderC* reader) override
    {
        // Each group reads its own content from inside the chunk the loop has open. An unknown id
        // counts as success, and the cast gives every return of the lambda the same type.
        return load_version_1_chunks(reader, [&](uint32_t id) {
            switch (id) {
            case 0x1000: return EffectI::load(reader);
            case 0x2000: return m_pTransform->load(reader);
            case 0x3000: return m_pAttributes->load(reader);
            default: return int(CHUNK_OK);
            }
        });
    }

    int get_gizmo_count() override { return 2; }
    ParamGroupI* get_gizmo(int index) override
    {
        // Indices 0 and 1 must agree with the count of 2 above; any other index gives null.
        return index == 0 ? m_pTransform : index == 1 ? m_pAttributes : nullptr;
    }
    ClassIdC get_class_id() override { return ClassIdC(0, 10); }
    const char* get_class_name() override { return "Scene Effect"; }
    void set_position_range(const Vec2fC*, const Vec2fC*) override { }
    ParameterI* get_transform_param(int) override { return nullptr; }
    bool hit_test(const Vec2fC*) override { return false; }
    void initialize(int, DeviceRegistryC*, TickClockC*) override { }
    void do_frame(int, DeviceRegistryC*, TickClockC*) override { }
    Box2fC get_bbox() override { return Box2fC(); }
    // Loading does not touch this transform: a loaded Position or Scale is found only through the
    // accessors below.
    const Transform2C* get_transform() override { return &m_oTransform; }

    // The static casts check nothing, so the numbers and types in these four accessors must follow
    // what the constructor adds to each group.
    Vector2ParameterC* position() const { return static_cast<Vector2ParameterC*>(m_pTransform->find_param(0)); }
    Vector2ParameterC* scale() const { return static_cast<Vector2ParameterC*>(m_pTransform->find_param(1)); }
    FileParameterC* scene() const { return static_cast<FileParameterC*>(m_pAttributes->find_param(0)); }
    IntParameterC* clear_layout() const { return static_cast<IntParameterC*>(m_pAttributes->find_param(1)); }

private:
    ParamListGroupC* m_pTransform = nullptr;
    ParamListGroupC* m_pAttributes = nullptr;
    Transform2C m_oTransform;
};

class StandInSceneFileC : public ImportableI {
public:
    StandInSceneFileC* create() override { return new StandInSceneFileC(); }
    DocObjectI* create_from(DocObjectI*) override { return nullptr; }
    void copy(const DocObjectI*) override { }
    void restore(const DocObjectI*) override { }
    int save(ChunkWriterI*) override { return CHUNK_ERROR; }
    int load(ChunkFileReaderC* reader) override
    {
        // The scene's own chunks lie nested inside chunk 0x1000, and a failure among them ends the
        // outer loop as well.
        return load_version_1_chunks(
            reader, [&](uint32_t id) { return id == 0x1000 ? m_oScene.read_chunks(reader, false) : int(CHUNK_OK); });
    }
    const char* get_file_name() override { return m_oScene.get_name(); }
    void initialize(int, DeviceRegistryC*, TickClockC*) override { }
    SuperClassIdC get_super_class_id() override { return SuperClassIdC(0x2000000); }
    ClassIdC get_class_id() override { return ClassIdC(0, 11); }
    const char* get_class_name() override { return "Scene"; }
    const char* get_info() override { return ""; }
    void update(int, DeviceRegistryC*, TickClockC*) override { }
    // The length comes from the loaded scene, so it means something only after load, while the
    // start and end times stay 0.
    int get_duration(TickClockC*) override { return m_oScene.get_length(); }
    float get_start_time(TickClockC*) override { return 0.0f; }
    float get_end_time(TickClockC*) override { return 0.0f; }
    ClassIdC get_default_effect() override { return ClassIdC(0, 10); }

    SceneC m_oScene;
};
