#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/tsg_smart_pointer.h"
#include "player/sdk/doc_kind.h"
#include "player/sdk/class_desc.h"
#include "player/sdk/effect.h"
#include "plugins/krt/krt_terrain_links.h"

class FileHandleC;
class GraphicsDriverC;
class ImportableI;
class KrtAttributesParamGroupC;
class KrtSceneImporterC;
class KrtSceneParamsC;
class KrtTransformParamGroupC;
class TsgCamera;
class TsgKiroOGLRenderer;
class TsgNode;
class TsgTerrainPage;
class ViewAreaC;

// The effect of a layer that shows one KRT scene through one of its cameras,
// in the box that "Position", "Scale" and "Size" give it, at the scene time
// "Time Scale" and "Time Shift" make of the layer's time.
class KrtPlayerEffectC : public DocKindC<KrtPlayerEffectC, EffectI> {
public:
    static constexpr uint32_t CHUNK_VERSION = 1;
    static constexpr uint32_t CHUNK_EFFECT = 0x1000;
    static constexpr uint32_t CHUNK_FRAME_TIME = 0x1500;
    static constexpr uint32_t CHUNK_TRANSFORM = 0x2000;
    static constexpr uint32_t CHUNK_ATTRIBUTES = 0x3000;
    static constexpr uint32_t CHUNK_SCENE_PARAMS = 0x4000;
    // Load's result when the exposed parameters do not load.
    static constexpr int LOAD_SCENE_PARAMS_FAILED = 5;
    enum Gizmo { GIZMO_TRANSFORM, GIZMO_ATTRIBUTES, GIZMO_FIXED_COUNT };

    KrtPlayerEffectC();
    // Snapshot shell of `source`: no groups, table or renderer of its own.
    explicit KrtPlayerEffectC(DocObjectI* source);
    ~KrtPlayerEffectC() override;
    KrtPlayerEffectC(const KrtPlayerEffectC&) = delete;
    KrtPlayerEffectC& operator=(const KrtPlayerEffectC&) = delete;

    KrtPlayerEffectC* create() override { return new KrtPlayerEffectC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new KrtPlayerEffectC(source); }
    // Returns the attributes group's result.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    // Refreshes the "Scene" link first (camera labels, exposed parameters).
    int get_gizmo_count() override;
    ParamGroupI* get_gizmo(int index) override;
    ClassIdC get_class_id() override;
    const char* get_class_name() override { return "OKT KRT Player"; }
    void set_position_range(const Vec2fC* min, const Vec2fC* max) override;
    // Links the file to "Scene", under undo when there is an undo object.
    virtual void link_main_file(int time, FileHandleC* handle);
    ParameterI* get_transform_param(int handle_kind) override;
    bool hit_test(const Vec2fC* point) override;
    void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) override;
    void do_frame(int time, DeviceRegistryC* devices, TickClockC* time_context) override;
    Box2fC get_bbox() override { return m_oBox; }
    const Transform2C* get_transform() override { return &m_oTransform; }
    virtual TsgKiroOGLRenderer* get_renderer() const;

    KrtTransformParamGroupC* transform_group() const { return m_pTransform; }
    KrtAttributesParamGroupC* attributes_group() const { return m_pAttributes; }
    KrtSceneParamsC* scene_params() const { return m_pSceneParams; }
    float get_aspect() const { return m_fAspect; }
    int get_last_frame_time() const { return m_iLastFrameTime; }

    // The scene of the last frame or "Scene" notification; none after a load
    // until the first of them.
    ImportableI* get_current_scene() const { return m_pCurrentScene; }
    bool is_just_loaded() const { return m_bJustLoaded; }
    void set_current_scene(ImportableI* scene)
    {
        m_pCurrentScene = scene;
        m_bJustLoaded = false;
    }

    // The terrain pages under the scene root the frame last drew, found (and
    // neighbours linked) when that root changed; their pass runs every frame.
    const std::vector<TsgTerrainPage*>& terrain_pages() const { return m_oTerrain.pages(); }

    // Multiplies the camera's view onto the current GL matrix.
    static void load_camera_view(const TsgCamera& camera);

private:
    friend class DocKindC<KrtPlayerEffectC, EffectI>;
    // Groups and table shared or copied as the ownership rule says.
    void take_from(const KrtPlayerEffectC& effect, bool copying);
    // The frame's work once the scene, device and viewport are known, under
    // the frame's pushed attributes and matrices.
    void draw_scene(int time, KrtSceneImporterC* scene, DeviceRegistryC* devices, TickClockC* time_context,
                    GraphicsDriverC* device, ViewAreaC* view);

    KrtTransformParamGroupC* m_pTransform = nullptr;
    KrtAttributesParamGroupC* m_pAttributes = nullptr;
    float m_fAspect = 1.0f;
    Transform2C m_oTransform;
    Box2fC m_oBox;
    int m_iLastFrameTime = 0;
    TsgSmartPointer<TsgKiroOGLRenderer> m_spRenderer;
    ImportableI* m_pCurrentScene = nullptr;
    bool m_bJustLoaded = false;
    KrtSceneParamsC* m_pSceneParams = nullptr;
    KrtTerrainLinksC m_oTerrain;
};

// The descriptor of "OKT KRT Player".
class KrtPlayerDescC : public PluginClass::ClassDescC {
public:
    DataObjectI* create() override { return new KrtPlayerEffectC(); }
    int get_class_type() const override { return CLASS_TYPE_EFFECT; }
    ClassIdC get_class_id() const override;
    SuperClassIdC get_super_class_id() const override { return SUPER_CLASS_EFFECT; }
    const char* get_name() const override { return "OKT KRT Player"; }
    const char* get_description() const override { return "OKT KRT Player Effect"; }
    const char* get_author() const override { return "OKT"; }
    const char* get_legal_notice() const override { return "Copyright (c) OKT"; }
    const char* get_web_address() const override { return "http://www.okt.example"; }
    const char* get_help_file() const override { return "int://KrtPlayer.html"; }
    int get_required_device_count() const override { return 1; }
    ClassIdC get_required_device(int index) const override;
};

// The one static descriptor the launcher registers.
PluginClass::ClassDescC* krt_player_class_desc();
