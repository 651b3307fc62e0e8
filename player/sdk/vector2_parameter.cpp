#include "player/sdk/vector2_parameter.h"

#include "player/sdk/anim_controller.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

Vector2ParameterC::Vector2ParameterC() { m_pTrack = AnimControllerC::create(AnimControllerC::TYPE_VECTOR2); }

Vector2ParameterC::Vector2ParameterC(DocObjectI* source) : ParameterI(source) {}

Vector2ParameterC* Vector2ParameterC::create(ParamGroupI* parent, const char* name, const Vec2fC* value,
                                             int id, int style, bool animatable, const Vec2fC* min,
                                             const Vec2fC* max, float increment)
{
    auto* param = new Vector2ParameterC();
    param->m_pParent = parent;
    param->m_sName = name ? name : "";
    param->m_iId = id;
    param->m_iStyle = style;
    param->m_iFlags = FLAG_DEFAULT | (animatable ? FLAG_ANIMATABLE : 0);
    if (value)
        param->m_vValue = *value;
    param->m_fIncrement = increment;
    param->set_min_max(min, max);
    if (param->has_range())
        param->m_vValue = param->clamped(param->m_vValue);
    return param;
}

Vector2ParameterC* Vector2ParameterC::create() { return new Vector2ParameterC(); }

DocObjectI* Vector2ParameterC::create_from(DocObjectI* source) { return new Vector2ParameterC(source); }

void Vector2ParameterC::take_fields(const Vector2ParameterC& other)
{
    m_vValue = other.m_vValue;
    m_vMin = other.m_vMin;
    m_vMax = other.m_vMax;
    m_fIncrement = other.m_fIncrement;
}

void Vector2ParameterC::copy(const DocObjectI* other)
{
    if (const auto* param = dynamic_cast<const Vector2ParameterC*>(other); param && param != this) {
        copy_base(*param);
        take_fields(*param);
    }
}

void Vector2ParameterC::restore(const DocObjectI* other)
{
    if (const auto* param = dynamic_cast<const Vector2ParameterC*>(other); param && param != this) {
        restore_base(*param);
        take_fields(*param);
    }
}

int Vector2ParameterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.note(save_base(writer, true));
    writer->begin_chunk(CHUNK_VALUE, CHUNK_VERSION);
    out(m_vValue.x)(m_vValue.y)(m_fIncrement)(m_vMin.x)(m_vMin.y)(m_vMax.x)(m_vMax.y);
    writer->end_chunk();
    return out.result();
}

int Vector2ParameterC::load(ChunkFileReaderC* reader)
{
    return load_chunks(reader, true, [&](uint32_t id, uint32_t version) {
        if (id != CHUNK_VALUE || version != CHUNK_VERSION)
            return int(CHUNK_OK);
        ChunkFieldReaderC in(reader);
        in(m_vValue.x)(m_vValue.y)(m_fIncrement)(m_vMin.x)(m_vMin.y)(m_vMax.x)(m_vMax.y);
        return in.result();
    });
}

bool Vector2ParameterC::get_range(float* min, float* max) const
{
    if (min) {
        min[0] = m_vMin.x;
        min[1] = m_vMin.y;
    }
    if (max) {
        max[0] = m_vMax.x;
        max[1] = m_vMax.y;
    }
    return has_range();
}

void Vector2ParameterC::set_min_max(const Vec2fC* min, const Vec2fC* max)
{
    if (min)
        m_vMin = *min;
    if (max)
        m_vMax = *max;
    if (m_vMin == m_vMax)
        m_iFlags &= ~FLAG_RANGE;
    else
        m_iFlags |= FLAG_RANGE;
}

Vec2fC Vector2ParameterC::clamped(const Vec2fC& value) const
{
    return Vec2fC(clamp_component(value.x, m_vMin.x, m_vMax.x), clamp_component(value.y, m_vMin.y, m_vMax.y));
}

int Vector2ParameterC::set_value(int time, const Vec2fC* value)
{
    if (!value)
        return 0;
    m_vValue = has_range() ? clamped(*value) : *value;
    const float values[AnimControllerC::MAX_COMPONENTS] = {m_vValue.x, m_vValue.y, 0.0f, 0.0f};
    set_track_values(time, values);
    return notify_parent(time);
}

void Vector2ParameterC::get_value(int time, Vec2fC& out) const
{
    if (!uses_track()) {
        out = m_vValue;
        return;
    }
    Vec2fC value;
    m_pTrack->get_vector2(&value, time);
    out = has_range() ? clamped(value) : value;
}
