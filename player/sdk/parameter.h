#pragma once
#include <cstdint>
#include <string>

#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/doc_object.h"

class AnimControllerC;
class ParamGroupI;

// One named, typed value of an effect: a constant and, when animated, a key
// track that gives the value at any tick time. The kinds add their value
// operations after these; plugins call them by position.
class ParameterI : public DocObjectI {
public:
    enum Type {
        TYPE_INT = 1,
        TYPE_FLOAT = 2,
        TYPE_VECTOR2 = 3,
        TYPE_VECTOR3 = 4,
        TYPE_COLOR = 5,
        TYPE_TEXT = 6,
        TYPE_FILE = 7,
    };
    enum Flags {
        FLAG_DEFAULT = 0x80,     // set by every constructor
        FLAG_ANIMATED = 0x100,   // values come from the track when it holds keys
        FLAG_ANIMATABLE = 0x200,
        FLAG_RANGE = 0x400,      // values are clamped to [min, max]
        FLAG_FILE_LINK = 0x800,
    };
    static constexpr uint32_t CHUNK_BASE = 0x1000;
    static constexpr int DEFAULT_PRECISION = 60;

    ~ParameterI() override;
    ParameterI(const ParameterI&) = delete;
    ParameterI& operator=(const ParameterI&) = delete;

    virtual void set_flags(int flags) { m_iFlags = flags; }
    virtual void add_flags(int flags) { m_iFlags |= flags; }
    virtual void del_flags(int flags) { m_iFlags &= ~flags; }
    virtual void toggle_flags(int flags) { m_iFlags ^= flags; }
    virtual int get_flags() const { return m_iFlags; }
    // Stores the precision, 1 when it is 0 or less.
    virtual void set_precision(int precision) { m_iPrecision = precision > 0 ? precision : 1; }
    virtual int get_precision() const { return m_iPrecision; }
    virtual int get_type() const = 0;
    virtual void set_name(const char* name) { m_sName = name ? name : ""; }
    virtual const char* get_name() const { return m_sName.c_str(); }
    // Replaces the track pointer: the parameter holds `track` in the caller's
    // stead, and its hold on the former track is the caller's to let go.
    virtual void set_controller(AnimControllerC* track) { m_pTrack = track; }
    virtual AnimControllerC* get_controller() const { return m_pTrack; }
    virtual void set_increment(float increment) = 0;
    virtual float get_increment() const = 0;
    // Copies min and max (the kind's component count each, when not null);
    // whether the range flag is set.
    virtual bool get_range(float* min, float* max) const = 0;
    virtual void set_id(int id) { m_iId = id; }
    virtual int get_id() const { return m_iId; }
    virtual void set_style(int style) { m_iStyle = style; }
    virtual int get_style() const { return m_iStyle; }
    // Set only by the group that holds the parameter; a copy or restore
    // keeps it, so a live parameter never points at a snapshot.
    virtual void set_parent(ParamGroupI* parent) { m_pParent = parent; }
    virtual ParamGroupI* get_parent() const { return m_pParent; }

protected:
    ParameterI() = default;
    ParameterI(ParamGroupI* parent, const char* name, int id, int style, bool animatable);
    // Snapshot shell of `source`: no track.
    explicit ParameterI(DocObjectI* source);

    // Of a copy (`copying`) or restore: the fields shared by every kind, and
    // the track shared or copied as the ownership rule says; false, and
    // nothing taken, when the rule takes nothing from `other` (the kind then
    // takes none of its fields either). With `with_track` false this
    // parameter keeps its own track.
    bool take_base(const ParameterI& other, bool copying, bool with_track = true);

    // Chunk 0x1000: flags, precision and (with_track) the track's chunks.
    int save_base(ChunkWriterI* writer, bool with_track);
    int load_base(ChunkFileReaderC* reader, bool with_track);

    // The loop over a parameter's chunks: 0x1000 goes to load_base, every
    // other chunk to load_own (id, version), which returns 0 for one it skips.
    template <typename LoadOwn>
    int load_chunks(ChunkFileReaderC* reader, bool with_track, LoadOwn&& load_own)
    {
        return load_chunk_level(reader, [&](uint32_t id, uint32_t version) -> int {
            return id == CHUNK_BASE ? (version == 1 ? load_base(reader, with_track) : int(CHUNK_OK))
                                    : load_own(id, version);
        });
    }

    // Animated with a track that holds keys: values come from the track.
    bool uses_track() const;
    // Step 2 of a keyed set_value: the key at `time` (found or added) takes
    // the values (four floats, the track's count of them used).
    void set_track_values(int time, const float* values);
    // The parent group's notification, or 0 without a parent.
    int notify_parent(int time);
    // A new track of the kind's type when the parameter has none, so that a
    // load never drops stored keys.
    void ensure_track();
    bool has_range() const { return (m_iFlags & FLAG_RANGE) != 0; }

    int m_iId = 0;
    int m_iStyle = 0;
    int m_iFlags = FLAG_DEFAULT;
    int m_iPrecision = DEFAULT_PRECISION;
    AnimControllerC* m_pTrack = nullptr;
    std::string m_sName;
    ParamGroupI* m_pParent = nullptr;
};

// Float clamping: a component that is not >= min (NaN included) becomes min,
// then one above max becomes max.
inline float clamp_component(float value, float min, float max)
{
    if (!(value >= min))
        value = min;
    if (value > max)
        value = max;
    return value;
}
