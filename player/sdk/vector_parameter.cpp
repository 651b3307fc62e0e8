/*
 * Implements the value, limits and storage of a vector parameter for whichever kind it is
 * instantiated with. Code that handles components walks the kind's member pointers, so nothing
 * here depends on there being two or three. Setting a value clamps it, stores it, passes it to the
 * track and notifies the parent; reading takes the track's value when one is in use and the stored
 * value otherwise.
 */
#include "player/sdk/vector_parameter.h"

#include "player/sdk/anim_controller.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/vector3_parameter.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

template <class Kind>
void VectorParameterC<Kind>::init(ParamGroupI* parent, const char* name, const VecT* value, int id, int style,
                                  bool animatable, const VecT* min, const VecT* max, float increment)
{
    m_pParent = parent;
    m_sName = name ? name : "";
    m_iId = id;
    m_iStyle = style;
    // Assigned before set_min_max, which adds or clears FLAG_RANGE; assigning later would lose
    // that bit.
    m_iFlags = FLAG_DEFAULT | (animatable ? FLAG_ANIMATABLE : 0);
    if (value)
        m_vValue = *value;
    m_fIncrement = increment;
    set_min_max(min, max);
    // Clamping needs the limits and the range flag, so it comes after set_min_max.
    if (has_range())
        m_vValue = clamped(m_vValue);
}

template <class Kind>
void VectorParameterC<Kind>::take_fields(const VectorParameterC& other)
{
    m_vValue = other.m_vValue;
    m_vMin = other.m_vMin;
    m_vMax = other.m_vMax;
    m_fIncrement = other.m_fIncrement;
}

template <class Kind>
void VectorParameterC<Kind>::copy(const DocObjectI* other)
{
    // An object of another kind, or null, fails the cast and leaves this one unchanged.
    if (const auto* param = dynamic_cast<const VectorParameterC*>(other); param && take_base(*param, true)) {
        take_fields(*param);
    }
}

template <class Kind>
void VectorParameterC<Kind>::restore(const DocObjectI* other)
{
    if (const auto* param = dynamic_cast<const VectorParameterC*>(other); param && take_base(*param, false)) {
        take_fields(*param);
    }
}

// Stored order: the value's components, the increment, min's, max's.
template <class Kind>
int VectorParameterC<Kind>::save(ChunkWriterI* writer)
{
    // Two components give 2 + 1 + 2 + 2 = 7 floats, three give 10.
    ChunkFieldWriterC out(writer);
    out.note(save_base(writer, true));
    writer->begin_chunk(CHUNK_VALUE, CHUNK_VERSION);
    for (auto component : Kind::COMPONENTS)
        out(m_vValue.*component);
    out(m_fIncrement);
    for (auto component : Kind::COMPONENTS)
        out(m_vMin.*component);
    for (auto component : Kind::COMPONENTS)
        out(m_vMax.*component);
    writer->end_chunk();
    return out.result();
}

template <class Kind>
int VectorParameterC<Kind>::load(ChunkFileReaderC* reader)
{
    return load_chunks(reader, true, [&](uint32_t id, uint32_t version) {
        // Other chunks count as read without error, leaving the fields as they are.
        if (id != CHUNK_VALUE || version != CHUNK_VERSION)
            return int(CHUNK_OK);
        ChunkFieldReaderC in(reader);
        for (auto component : Kind::COMPONENTS)
            in(m_vValue.*component);
        in(m_fIncrement);
        for (auto component : Kind::COMPONENTS)
            in(m_vMin.*component);
        for (auto component : Kind::COMPONENTS)
            in(m_vMax.*component);
        return in.result();
    });
}

template <class Kind>
bool VectorParameterC<Kind>::get_range(float* min, float* max) const
{
    for (int i = 0; i < COMPONENTS; ++i) {
        // Either array may be null. The limits are written even when the result is false.
        if (min)
            min[i] = m_vMin.*Kind::COMPONENTS[i];
        if (max)
            max[i] = m_vMax.*Kind::COMPONENTS[i];
    }
    return has_range();
}

template <class Kind>
void VectorParameterC<Kind>::set_min_max(const VecT* min, const VecT* max)
{
    if (min)
        m_vMin = *min;
    if (max)
        m_vMax = *max;
    // The current value is not clamped again here; new limits reach it at the next set_value.
    if (m_vMin == m_vMax)
        m_iFlags &= ~FLAG_RANGE;
    else
        m_iFlags |= FLAG_RANGE;
}

template <class Kind>
typename Kind::VecT VectorParameterC<Kind>::clamped(const VecT& value) const
{
    VecT out = value;
    for (auto component : Kind::COMPONENTS)
        out.*component = clamp_component(value.*component, m_vMin.*component, m_vMax.*component);
    return out;
}

template <class Kind>
int VectorParameterC<Kind>::set_value(int time, const VecT* value)
{
    if (!value)
        return 0;
    m_vValue = has_range() ? clamped(*value) : *value;
    // Zero-filled to the track's full width, so components this kind lacks are passed as 0.
    float values[AnimControllerC::MAX_COMPONENTS] = {};
    for (int i = 0; i < COMPONENTS; ++i)
        values[i] = m_vValue.*Kind::COMPONENTS[i];
    set_track_values(time, values);
    return notify_parent(time);
}

template <class Kind>
void VectorParameterC<Kind>::get_value(int time, VecT& out) const
{
    if (!uses_track()) {
        out = m_vValue;
        return;
    }
    VecT value = Kind::zero();
    Kind::read_track(*m_pTrack, time, value);
    // Clamped on reading too, since the limits can change after a value went into the track.
    out = has_range() ? clamped(value) : value;
}

// The member bodies live in this file, so a new kind needs its own line here to link.
template class VectorParameterC<Vector2KindC>;
template class VectorParameterC<Vector3KindC>;
