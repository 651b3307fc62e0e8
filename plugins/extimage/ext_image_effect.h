#pragma once
#include <cstdint>
#include <vector>
#include "player/sdk/doc_kind.h"
#include "player/sdk/class_desc.h"
#include "player/sdk/effect.h"
#include "plugins/extimage/quad_record.h"

class BlurParamGroupC;
class FileHandleC;
class BorderParamGroupC;
class ImageAttributesParamGroupC;
class ParamListGroupC;
class RenderStateParamGroupC;

inline constexpr ClassIdC CLASS_ID_EXT_IMAGE{0x66600011, 0x00000010};

// Draws one image of the document as a textured, coloured, transformed quad,
// with an optional border behind it, blurred copies and render overrides.
class ExtImageEffectC : public DocKindC<ExtImageEffectC, EffectI> {
public:
    static constexpr uint32_t CHUNK_VERSION = 1;
    static constexpr uint32_t CHUNK_EFFECT = 0x1000;
    static constexpr uint32_t CHUNK_TRANSFORM = 0x2000;
    static constexpr uint32_t CHUNK_ATTRIBUTES = 0x3000;
    static constexpr uint32_t CHUNK_RENDER = 0x4000;
    static constexpr uint32_t CHUNK_BORDER = 0x5000;
    static constexpr uint32_t CHUNK_BLUR = 0x6000;
    enum TransformParam { POSITION, PIVOT, ROTATION, SCALE, UL_SHIFT, UR_SHIFT, BR_SHIFT, BL_SHIFT };
    enum Gizmo { GIZMO_TRANSFORM, GIZMO_ATTRIBUTES, GIZMO_RENDER, GIZMO_BORDER, GIZMO_BLUR, GIZMO_COUNT };
    // Half the side of the quad drawn without an image.
    static constexpr float EMPTY_HALF_SIZE = 25.0f;

    ExtImageEffectC();
    // Snapshot shell of `source`: no groups of its own.
    explicit ExtImageEffectC(DocObjectI* source);
    ~ExtImageEffectC() override;
    ExtImageEffectC(const ExtImageEffectC&) = delete;
    ExtImageEffectC& operator=(const ExtImageEffectC&) = delete;

    ExtImageEffectC* create() override { return new ExtImageEffectC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new ExtImageEffectC(source); }
    // Returns the blur group's result.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_gizmo_count() override { return GIZMO_COUNT; }
    ParamGroupI* get_gizmo(int index) override;
    ClassIdC get_class_id() override { return CLASS_ID_EXT_IMAGE; }
    const char* get_class_name() override { return "OKT Extended Image"; }
    void set_position_range(const Vec2fC* min, const Vec2fC* max) override;
    // Links the file to "Image Source", under undo when there is an undo object.
    virtual void link_main_file(int time, FileHandleC* handle);
    ParameterI* get_transform_param(int handle_kind) override;
    // Inside the image quad of the first copy drawn (even-odd crossings).
    bool hit_test(const Vec2fC* point) override;
    void initialize(int, DeviceRegistryC*, TickClockC*) override {}
    void do_frame(int time, DeviceRegistryC* devices, TickClockC* time_context) override;
    Box2fC get_bbox() override { return m_oBox; }
    const Transform2C* get_transform() override { return &m_oTransform; }

    ParamListGroupC* transform_group() const { return m_pTransform; }
    ImageAttributesParamGroupC* attributes_group() const { return m_pAttributes; }
    RenderStateParamGroupC* render_group() const { return m_pRender; }
    BorderParamGroupC* border_group() const { return m_pBorder; }
    BlurParamGroupC* blur_group() const { return m_pBlur; }
    const std::vector<QuadRecordC>& get_copies() const { return m_aCopies; }
    int get_selection() const { return m_iSelection; }
    int get_filter_mode() const { return m_iFilterMode; }

private:
    friend class DocKindC<ExtImageEffectC, EffectI>;
    // The groups shared or copied as the ownership rule says.
    void take_from(const ExtImageEffectC& effect, bool copying);

    ParamListGroupC* m_pTransform = nullptr;
    ImageAttributesParamGroupC* m_pAttributes = nullptr;
    RenderStateParamGroupC* m_pRender = nullptr;
    BorderParamGroupC* m_pBorder = nullptr;
    BlurParamGroupC* m_pBlur = nullptr;
    Transform2C m_oTransform;
    Box2fC m_oBox;
    int m_iSelection = -1;
    int m_iFilterMode = 1;
    std::vector<QuadRecordC> m_aCopies;
};

// The descriptor of "OKT Extended Image".
class ExtImageDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override { return new ExtImageEffectC(); }
    int get_class_type() const override { return CLASS_TYPE_EFFECT; }
    ClassIdC get_class_id() const override { return CLASS_ID_EXT_IMAGE; }
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_EFFECT; }
    const char* get_name() const override { return "OKT Extended Image"; }
    const char* get_description() const override { return "OKT Extended Image Effect"; }
    const char* get_author() const override { return "OKT"; }
    const char* get_legal_notice() const override { return "Copyright (c) OKT"; }
    const char* get_web_address() const override { return "http://dusk-over-tide.invalid"; }
    const char* get_help_file() const override { return "http://dusk-over-tide.invalid/kiro/help/xmg"; }
    int get_required_device_count() const override { return 1; }
    ClassIdC get_required_device(int index) const override;
};

// The one static descriptor the launcher registers.
PluginClass::ClassDescC* ext_image_class_desc();
