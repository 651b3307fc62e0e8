/*
 * Holds a float that is either a plain constant or driven by an animation track. A write limits
 * the number to the range, keeps it as the constant, hands the same number to the track helper and
 * then notifies the parent. A read uses the constant unless uses_track() says the track decides.
 * Loading fills the fields directly, without going through the setters.
 */
#include "player/sdk/float_parameter.h"

#include "player/sdk/anim_controller.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

FloatParameterC::FloatParameterC() { m_pTrack = AnimControllerC::create(AnimControllerC::TYPE_FLOAT); }

FloatParameterC::FloatParameterC(DocObjectI* source) : DocKindC(source) {}

FloatParameterC* FloatParameterC::create(ParamGroupI* parent, const char* name, float value, int id,
                                         int style, bool animatable, float min, float max, float increment)
{
    auto* param = new FloatParameterC();
    param->m_pParent = parent;
    param->m_sName = name ? name : "";
    param->m_iId = id;
    param->m_iStyle = style;
    param->m_iFlags = FLAG_DEFAULT | (animatable ? FLAG_ANIMATABLE : 0);
    param->m_fValue = value;
    param->m_fIncrement = increment;
    // Has to come after m_iFlags is assigned, since that assignment replaces the whole word and
    // would drop the range bit set here.
    param->set_min_max(min, max);
    if (param->has_range())
        param->m_fValue = param->clamped(param->m_fValue);
    return param;
}

FloatParameterC* FloatParameterC::create() { return new FloatParameterC(); }

DocObjectI* FloatParameterC::create_from(DocObjectI* source) { return new FloatParameterC(source); }

void FloatParameterC::take_from(const FloatParameterC& other, bool copying)
{
    // When the base declines the transfer, the fields below keep their present values.
    if (!take_base(other, copying))
        return;
    m_fValue = other.m_fValue;
    m_fMin = other.m_fMin;
    m_fMax = other.m_fMax;
    m_fIncrement = other.m_fIncrement;
}

int FloatParameterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.note(save_base(writer, true));
    writer->begin_chunk(CHUNK_VALUE, CHUNK_VERSION);
    // load reads the four numbers back in exactly this order, which differs from the order of the
    // members.
    out(m_fValue)(m_fIncrement)(m_fMin)(m_fMax);
    writer->end_chunk();
    return out.result();
}

int FloatParameterC::load(ChunkFileReaderC* reader)
{
    return load_chunks(reader, true, [&](uint32_t id, uint32_t version) {
        // An unknown id or another version counts as success and leaves the fields as they are.
        if (id != CHUNK_VALUE || version != CHUNK_VERSION)
            return int(CHUNK_OK);
        ChunkFieldReaderC in(reader);
        in(m_fValue)(m_fIncrement)(m_fMin)(m_fMax);
        return in.result();
    });
}

bool FloatParameterC::get_range(float* min, float* max) const
{
    // Either pointer may be null. The bounds are written even when the result is false.
    if (min)
        *min = m_fMin;
    if (max)
        *max = m_fMax;
    return has_range();
}

void FloatParameterC::set_min_max(float min, float max)
{
    m_fMin = min;
    m_fMax = max;
    if (min == max)
        m_iFlags &= ~FLAG_RANGE;
    else
        m_iFlags |= FLAG_RANGE;
}

int FloatParameterC::set_value(int time, const float* value)
{
    if (!value)
        return 0;
    m_fValue = has_range() ? clamped(*value) : *value;
    // A float track uses only the first component; the rest are padding.
    const float values[AnimControllerC::MAX_COMPONENTS] = {m_fValue, 0.0f, 0.0f, 0.0f};
    set_track_values(time, values);
    return notify_parent(time);
}

void FloatParameterC::get_value(int time, float& out) const
{
    if (!uses_track()) {
        out = m_fValue;
        return;
    }
    float value = 0.0f;
    m_pTrack->get_float(value, time);
    out = has_range() ? clamped(value) : value;
}
