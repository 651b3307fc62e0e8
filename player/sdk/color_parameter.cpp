/*
 * Keeps a colour as a stored value and, while uses_track() holds, reads it from an animation track
 * instead. set_value passes the same clamped numbers to both before it notifies the parent. Saving
 * writes the base's part first, then the four floats in one chunk, which load picks out by ID and
 * version.
 */
#include "player/sdk/color_parameter.h"

#include "player/sdk/anim_controller.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

ColorParameterC::ColorParameterC() { m_pTrack = AnimControllerC::create(AnimControllerC::TYPE_COLOR); }

// Creates no track here, unlike the default constructor; the source only goes to the base.
ColorParameterC::ColorParameterC(DocObjectI* source) : DocKindC(source) {}

ColorParameterC* ColorParameterC::create(ParamGroupI* parent, const char* name, const ColorC* value, int id,
                                         int style, bool animatable)
{
    auto* param = new ColorParameterC();
    param->m_pParent = parent;
    param->m_sName = name ? name : "";
    param->m_iId = id;
    param->m_iStyle = style;
    param->m_iFlags = FLAG_DEFAULT | (animatable ? FLAG_ANIMATABLE : 0);
    if (value)
        param->m_cValue = *value;
    return param;
}

ColorParameterC* ColorParameterC::create() { return new ColorParameterC(); }

DocObjectI* ColorParameterC::create_from(DocObjectI* source) { return new ColorParameterC(source); }

void ColorParameterC::take_from(const ColorParameterC& other, bool copying)
{
    // When the base declines, this object's colour stays as it was.
    if (!take_base(other, copying))
        return;
    m_cValue = other.m_cValue;
}

int ColorParameterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.note(save_base(writer, true));
    writer->begin_chunk(CHUNK_VALUE, CHUNK_VERSION);
    out(m_cValue.r)(m_cValue.g)(m_cValue.b)(m_cValue.a);
    writer->end_chunk();
    return out.result();
}

int ColorParameterC::load(ChunkFileReaderC* reader)
{
    return load_chunks(reader, true, [&](uint32_t id, uint32_t version) {
        // Answering CHUNK_OK without reading passes the chunk over: a CHUNK_VALUE of version 2
        // leaves m_cValue unchanged.
        if (id != CHUNK_VALUE || version != CHUNK_VERSION)
            return int(CHUNK_OK);
        ChunkFieldReaderC in(reader);
        in(m_cValue.r)(m_cValue.g)(m_cValue.b)(m_cValue.a);
        return in.result();
    });
}

bool ColorParameterC::get_range(float* min, float* max) const
{
    for (int i = 0; i < 4; ++i) {
        // Either pointer may be null; one that is given needs room for four floats.
        if (min)
            min[i] = 0.0f;
        if (max)
            max[i] = 1.0f;
    }
    return true;
}

ColorC ColorParameterC::clamped(const ColorC& value)
{
    return ColorC(clamp_component(value.r, 0.0f, 1.0f), clamp_component(value.g, 0.0f, 1.0f),
                  clamp_component(value.b, 0.0f, 1.0f), clamp_component(value.a, 0.0f, 1.0f));
}

int ColorParameterC::set_value(int time, const ColorC* value)
{
    // Null changes nothing and the parent is not notified.
    if (!value)
        return 0;
    // A red of 1.5 is stored as 1.0, and the track gets that 1.0 too.
    m_cValue = clamped(*value);
    const float values[AnimControllerC::MAX_COMPONENTS] = {m_cValue.r, m_cValue.g, m_cValue.b, m_cValue.a};
    set_track_values(time, values);
    return notify_parent(time);
}

void ColorParameterC::get_value(int time, ColorC& out) const
{
    if (!uses_track()) {
        out = m_cValue;
        return;
    }
    ColorC value;
    m_pTrack->get_color(&value, time);
    // Track output is clamped again, so a component outside 0 to 1 never leaves by this path.
    out = clamped(value);
}
