#pragma once
#include <cstdint>

#include "player/sdk/effect.h"

class FileParameterC;
class IntParameterC;
class ParamListGroupC;
class Vector2ParameterC;

// The built-in Scene effect as the content tool writes it: class (0, 10)
// with its groups "Transform" and "Attributes" and their parameters, so that
// the saved chunks are what the player's Scene effect loads. The tool only
// authors documents and never plays them: the drawing operations are inert.
class ShowSceneEffectC : public EffectI {
public:
    static constexpr uint32_t CHUNK_EFFECT = 0x1000;
    static constexpr uint32_t CHUNK_TRANSFORM = 0x2000;
    static constexpr uint32_t CHUNK_ATTRIBUTES = 0x3000;
    static constexpr int GROUP_TRANSFORM = 0;
    static constexpr int GROUP_ATTRIBUTES = 1;
    // Parameter ids within their groups.
    static constexpr int PARAM_POSITION = 0;
    static constexpr int PARAM_SCALE = 1;
    static constexpr int PARAM_SCENE = 0;
    static constexpr int PARAM_CLEAR_LAYOUT = 1;

    ShowSceneEffectC();
    explicit ShowSceneEffectC(DocObjectI* source);
    ~ShowSceneEffectC() override;

    ShowSceneEffectC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_gizmo_count() override { return 2; }
    ParamGroupI* get_gizmo(int index) override;
    ClassIdC get_class_id() override { return CLASS_ID_SCENE_EFFECT; }
    const char* get_class_name() override { return "Scene Effect"; }
    void set_position_range(const Vec2fC* min, const Vec2fC* max) override;
    ParameterI* get_transform_param(int handle_kind) override;
    bool hit_test(const Vec2fC*) override { return false; }
    void initialize(int, DeviceRegistryC*, TickClockC*) override { }
    void do_frame(int, DeviceRegistryC*, TickClockC*) override { }
    Box2fC get_bbox() override { return Box2fC(); }
    const Transform2C* get_transform() override { return &m_oTransform; }

    Vector2ParameterC* position() const;
    Vector2ParameterC* scale() const;
    FileParameterC* scene() const;
    IntParameterC* clear_layout() const;

private:
    ParamListGroupC* m_pTransform = nullptr;
    ParamListGroupC* m_pAttributes = nullptr;
    Transform2C m_oTransform;  // the identity
};
