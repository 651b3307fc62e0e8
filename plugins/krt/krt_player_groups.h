#pragma once
#include <cstdint>

#include "player/sdk/doc_kind.h"
#include "player/sdk/param_group.h"

class KrtPlayerEffectC;
class ImportableI;
class KrtSceneImporterC;
class ParameterI;

// A group of the scene player with four parameters made by its constructor,
// each stored in its own fixed chunk (not the list groups' 0x2000 + id).
class KrtFixedParamGroupC : public DocKindC<KrtFixedParamGroupC, ParamGroupI> {
public:
    static constexpr int PARAM_COUNT = 4;
    static constexpr uint32_t CHUNK_HEADER = 0x1000;
    static constexpr uint32_t CHUNK_VERSION = 1;

    ~KrtFixedParamGroupC() override;
    KrtFixedParamGroupC(const KrtFixedParamGroupC&) = delete;
    KrtFixedParamGroupC& operator=(const KrtFixedParamGroupC&) = delete;

    // Returns the last parameter's result.
    int save(ChunkWriterI* writer) override;
    // Chunks in any order, unknown ones skipped; the reader's end code at the end.
    int load(ChunkFileReaderC* reader) override;

    int get_param_count() const override { return PARAM_COUNT; }
    ParameterI* get_param(int index) const override;

protected:
    // aChunks: the chunk of each parameter by index, aSaveOrder the indices
    // in the order they are written.
    KrtFixedParamGroupC(EffectI* parent, const char* name, const uint32_t (&aChunks)[PARAM_COUNT],
                        const int (&aSaveOrder)[PARAM_COUNT]);
    // Snapshot shell: owns no parameters.
    KrtFixedParamGroupC(DocObjectI* source, const uint32_t (&aChunks)[PARAM_COUNT],
                        const int (&aSaveOrder)[PARAM_COUNT]);

    ParameterI* m_apParams[PARAM_COUNT] = {};

private:
    friend class DocKindC<KrtFixedParamGroupC, ParamGroupI>;
    // Copy and restore: the header, and each parameter shared with or copied
    // from the other's of the same index as the ownership rule says.
    void take_from(const KrtFixedParamGroupC& group, bool copying);

    const uint32_t* m_auChunks;
    const int* m_aiSaveOrder;
};

// "Transform": where the scene's box sits and how its time runs.
class KrtTransformParamGroupC : public KrtFixedParamGroupC {
public:
    enum ParamId { POSITION, SCALE, TIME_SHIFT, TIME_SCALE };

    explicit KrtTransformParamGroupC(EffectI* parent = nullptr);
    explicit KrtTransformParamGroupC(DocObjectI* source);

    KrtTransformParamGroupC* create() override { return new KrtTransformParamGroupC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new KrtTransformParamGroupC(source); }
};

// "Attributes": size, camera, the linked scene and the state override. A
// change of "Scene" refreshes the camera labels and the exposed parameters.
class KrtAttributesParamGroupC : public KrtFixedParamGroupC {
public:
    enum ParamId { SIZE, CAMERA, SCENE, OVERRIDE_STATE };

    explicit KrtAttributesParamGroupC(KrtPlayerEffectC* effect = nullptr);
    explicit KrtAttributesParamGroupC(DocObjectI* source);

    KrtAttributesParamGroupC* create() override { return new KrtAttributesParamGroupC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new KrtAttributesParamGroupC(source); }
    void restore(const DocObjectI* other) override;

    // 1 when "Scene" was the parameter, else 0; passed on to the effect either way.
    int notify_parent(int param_id, int time) override;

    // The importable "Scene" links at that time, or null.
    virtual ImportableI* get_scene(int time) const;

    // The effect whose group this is, for a group made apart from it.
    void set_effect(KrtPlayerEffectC* effect);

private:
    // Camera labels and range from the scene's camera nodes, under the edit
    // of the "Scene" parameter's undo object.
    void relabel_cameras(KrtSceneImporterC* scene);

    KrtPlayerEffectC* m_pEffect = nullptr;
};
