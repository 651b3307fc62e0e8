#pragma once
#include <cstdint>

#include "player/sdk/doc_kind.h"
#include "player/sdk/class_desc.h"
#include "player/sdk/effect.h"

class FileParameterC;
class IntParameterC;
class ParamListGroupC;
class Vector2ParameterC;

// Plays a nested scene (a file of the Scene importer) inside a layer: the
// nested scene's whole layout is fitted into a box placed by "Position" and
// "Scale", and its layers are drawn through the same device at the link's
// local time.
class SceneEffectC : public DocKindC<SceneEffectC, EffectI> {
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
    // Half the side of the box drawn for an effect without a scene.
    static constexpr float EMPTY_HALF_SIZE = 25.0f;

    SceneEffectC();
    // Snapshot shell of `source`: no groups of its own.
    explicit SceneEffectC(DocObjectI* source);
    ~SceneEffectC() override;
    SceneEffectC(const SceneEffectC&) = delete;
    SceneEffectC& operator=(const SceneEffectC&) = delete;

    SceneEffectC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_gizmo_count() override { return 2; }
    ParamGroupI* get_gizmo(int index) override;
    ClassIdC get_class_id() override { return CLASS_ID_SCENE_EFFECT; }
    const char* get_class_name() override { return "Scene Effect"; }
    void set_position_range(const Vec2fC* min, const Vec2fC* max) override;
    ParameterI* get_transform_param(int handle_kind) override;
    // Inside the quadrilateral of the placed corners (crossing number).
    bool hit_test(const Vec2fC* point) override;
    void initialize(int, DeviceRegistryC*, TickClockC*) override {}
    void do_frame(int time, DeviceRegistryC* devices, TickClockC* time_context) override;
    Box2fC get_bbox() override { return m_oBox; }
    const Transform2C* get_transform() override { return &m_oTransform; }

    Vector2ParameterC* position() const;
    Vector2ParameterC* scale() const;
    FileParameterC* scene() const;
    IntParameterC* clear_layout() const;
    const Vec2fC* get_corners() const { return m_aCorners; }

private:
    friend class DocKindC<SceneEffectC, EffectI>;
    // Both groups shared or copied as the ownership rule says.
    void take_from(const SceneEffectC& effect, bool copying);

    ParamListGroupC* m_pTransform = nullptr;
    ParamListGroupC* m_pAttributes = nullptr;
    Transform2C m_oTransform;
    Box2fC m_oBox;
    Vec2fC m_aCorners[4];
};

// The descriptor of the built-in Scene effect, class (0, 10).
class SceneEffectDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override { return new SceneEffectC(); }
    int get_class_type() const override { return CLASS_TYPE_EFFECT; }
    ClassIdC get_class_id() const override { return CLASS_ID_SCENE_EFFECT; }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_EFFECT; }
    const char* get_name() const override { return "Scene Effect"; }
    const char* get_description() const override { return "Scene Effect"; }
    const char* get_author() const override { return ""; }
    const char* get_legal_notice() const override { return ""; }
    const char* get_web_address() const override { return ""; }
    const char* get_help_file() const override { return "int://SceneEffect.html"; }

    // The one instance the player registers.
    static SceneEffectDescC* instance();
};
