#include "player/sdk/vector3_parameter.h"

#include "player/sdk/anim_controller.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

Vector3ParameterC::Vector3ParameterC() { m_pTrack = AnimControllerC::create(AnimControllerC::TYPE_VECTOR3); }

Vector3ParameterC::Vector3ParameterC(DocObjectI* source) : ParameterI(source) {}

Vector3ParameterC* Vector3ParameterC::create(ParamGroupI* parent, const char* name, const Vec3fC* value,
                                             int id, int style, bool animatable, const Vec3fC* min,
                                             const Vec3fC* max, float increment)
{
    auto* param = new Vector3ParameterC();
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

Vector3ParameterC* Vector3ParameterC::create() { return new Vector3ParameterC(); }

DocObjectI* Vector3ParameterC::create_from(DocObjectI* source) { return new Vector3ParameterC(source); }

void Vector3ParameterC::take_fields(const Vector3ParameterC& other)
{
    m_vValue = other.m_vValue;
    m_vMin = other.m_vMin;
    m_vMax = other.m_vMax;
    m_fIncrement = other.m_fIncrement;
}

void Vector3ParameterC::copy(const DocObjectI* other)
{
    if (const auto* param = dynamic_cast<const Vector3ParameterC*>(other); param && param != this) {
        copy_base(*param);
        take_fields(*param);
    }
}

void Vector3ParameterC::restore(const DocObjectI* other)
{
    if (const auto* param = dynamic_cast<const Vector3ParameterC*>(other); param && param != this) {
        restore_base(*param);
        take_fields(*param);
    }
}

int Vector3ParameterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.note(save_base(writer, true));
    writer->begin_chunk(CHUNK_VALUE, CHUNK_VERSION);
    out(m_vValue.x)(m_vValue.y)(m_vValue.z)(m_fIncrement);
    out(m_vMin.x)(m_vMin.y)(m_vMin.z)(m_vMax.x)(m_vMax.y)(m_vMax.z);
    writer->end_chunk();
    return out.result();
}

int Vector3ParameterC::load(ChunkFileReaderC* reader)
{
    return load_chunks(reader, true, [&](uint32_t id, uint32_t version) {
        if (id != CHUNK_VALUE || version != CHUNK_VERSION)
            return int(CHUNK_OK);
        ChunkFieldReaderC in(reader);
        in(m_vValue.x)(m_vValue.y)(m_vValue.z)(m_fIncrement);
        in(m_vMin.x)(m_vMin.y)(m_vMin.z)(m_vMax.x)(m_vMax.y)(m_vMax.z);
        return in.result();
    });
}

bool Vector3ParameterC::get_range(float* min, float* max) const
{
    if (min) {
        min[0] = m_vMin.x;
        min[1] = m_vMin.y;
        min[2] = m_vMin.z;
    }
    if (max) {
        max[0] = m_vMax.x;
        max[1] = m_vMax.y;
        max[2] = m_vMax.z;
    }
    return has_range();
}

void Vector3ParameterC::set_min_max(const Vec3fC* min, const Vec3fC* max)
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

Vec3fC Vector3ParameterC::clamped(const Vec3fC& value) const
{
    return Vec3fC(clamp_component(value.x, m_vMin.x, m_vMax.x), clamp_component(value.y, m_vMin.y, m_vMax.y),
                  clamp_component(value.z, m_vMin.z, m_vMax.z));
}

int Vector3ParameterC::set_value(int time, const Vec3fC* value)
{
    if (!value)
        return 0;
    m_vValue = has_range() ? clamped(*value) : *value;
    const float values[AnimControllerC::MAX_COMPONENTS] = {m_vValue.x, m_vValue.y, m_vValue.z, 0.0f};
    set_track_values(time, values);
    return notify_parent(time);
}

void Vector3ParameterC::get_value(int time, Vec3fC& out) const
{
    if (!uses_track()) {
        out = m_vValue;
        return;
    }
    Vec3fC value(0.0f, 0.0f, 0.0f);
    m_pTrack->get_vector3(&value, time);
    out = has_range() ? clamped(value) : value;
}
