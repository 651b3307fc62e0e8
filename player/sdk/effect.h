#pragma once
#include <string>

#include "player/sdk/box2f.h"
#include "player/sdk/class_id.h"
#include "player/sdk/doc_kind.h"
#include "player/sdk/doc_object.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/transform2.h"
#include "player/sdk/vec2f.h"

class ActiveRangeC;
class DeviceRegistryC;
class LayerC;
class ParamGroupI;
class ParameterI;
class TickClockC;

// Base of every effect a layer holds. The player and plugin modules call the
// operations by position, so their order is binding.
class EffectI : public DocKindC<EffectI, DocObjectI> {
public:
    static constexpr int DEFAULT_FLAGS = 0x24;
    // Handle kinds of get_transform_param.
    enum HandleKind { HANDLE_POSITION = 1, HANDLE_SCALE = 3 };
    // Reason of initialize before playback.
    static constexpr int INIT_PLAYBACK = 1;

    ~EffectI() override;
    EffectI(const EffectI&) = delete;
    EffectI& operator=(const EffectI&) = delete;

    // Name (at most 255 characters), flags, then the active range's chunks,
    // inside the derived effect's own chunk.
    int save(ChunkWriterI* writer) override;
    // Always 0: a short read stays sticky in the reader for the caller.
    int load(ChunkFileReaderC* reader) override;

    virtual void set_name(const char* name) { m_sName = name ? name : ""; }
    virtual const char* get_name() const { return m_sName.c_str(); }
    // The effect's parameter groups.
    virtual int get_gizmo_count() = 0;
    virtual ParamGroupI* get_gizmo(int index) = 0;
    virtual void set_flags(int flags) { m_iFlags = flags; }
    virtual void add_flags(int flags) { m_iFlags |= flags; }
    virtual void del_flags(int flags) { m_iFlags &= ~flags; }
    virtual void toggle_flags(int flags) { m_iFlags ^= flags; }
    virtual int get_flags() const { return m_iFlags; }
    virtual ActiveRangeC* get_active_range() const { return m_pActiveRange; }
    virtual SuperClassIdC get_super_class_id() { return SUPER_CLASS_EFFECT; }
    virtual ClassIdC get_class_id() = 0;
    virtual const char* get_class_name() = 0;
    // Sets, under undo, the range of the parameter that positions the effect.
    virtual void set_position_range(const Vec2fC* min, const Vec2fC* max) = 0;
    // The parameter that an editor handle of that kind drives, or null.
    virtual ParameterI* get_transform_param(int handle_kind) = 0;
    // A group's change notification; 0 in the base.
    virtual int on_param_changed(int group_id, int param_id, int time);
    // Whether the point (layout coordinates) lies inside the drawn area.
    virtual bool hit_test(const Vec2fC* point) = 0;
    // Once, with reason 1, after the device window exists and before the first frame.
    virtual void initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context) = 0;
    // Draws the effect; time is relative to the start of its active range.
    virtual void do_frame(int time, DeviceRegistryC* devices, TickClockC* time_context) = 0;
    virtual Box2fC get_bbox() = 0;
    virtual const Transform2C* get_transform() = 0;

    // Set by the layer that holds the effect; not owned.
    void set_parent(LayerC* layer) { m_pParent = layer; }
    LayerC* get_parent() const { return m_pParent; }

protected:
    // Empty name, default flags, a new active range, no parent.
    EffectI();
    // Snapshot shell of `source`: no active range of its own.
    explicit EffectI(DocObjectI* source);
    // Name, flags and the active range of `effect`, as copy (or restore)
    // takes them, never its parent; what the rule says of the two, for the
    // derived effect's own parts.
    doc_ownership::Take take_base(const EffectI& effect, bool copying);

    std::string m_sName;
    int m_iFlags = DEFAULT_FLAGS;
    ActiveRangeC* m_pActiveRange = nullptr;
    LayerC* m_pParent = nullptr;

private:
    friend class DocKindC<EffectI, DocObjectI>;
    // Copy and restore of an effect that takes nothing of its own.
    void take_from(const EffectI& effect, bool copying) { take_base(effect, copying); }
};
