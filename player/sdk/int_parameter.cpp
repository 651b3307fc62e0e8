/*
 * Holds an integer that is either a constant or driven by an animation track, plus a list of named
 * values. Writes limit the number to the range, store it, pass it to the track helper as a float
 * and notify the parent; reads choose between constant and track and limit the track's result
 * again. The labels are independent of the value: nothing here requires the current value to have
 * one. Each label is saved as a chunk of its own.
 */
#include "player/sdk/int_parameter.h"

#include <algorithm>

#include "player/sdk/anim_controller.h"
#include "player/sdk/tick_math.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

IntParameterC::IntParameterC() { m_pTrack = AnimControllerC::create(AnimControllerC::TYPE_INT); }

IntParameterC::IntParameterC(DocObjectI* source) : DocKindC(source) {}

IntParameterC* IntParameterC::create(ParamGroupI* parent, const char* name, int value, int id, int style,
                                     bool animatable, int min, int max, int increment)
{
    auto* param = new IntParameterC();
    param->m_pParent = parent;
    param->m_sName = name ? name : "";
    param->m_iId = id;
    param->m_iStyle = style;
    param->m_iFlags = FLAG_DEFAULT | (animatable ? FLAG_ANIMATABLE : 0);
    param->m_iValue = value;
    param->m_iIncrement = increment;
    // Needs m_iFlags already assigned, because that assignment would overwrite the range bit. With
    // min equal to max the initial value is stored unlimited.
    param->set_min_max(min, max);
    if (param->has_range())
        param->m_iValue = param->clamped(param->m_iValue);
    return param;
}

IntParameterC* IntParameterC::create() { return new IntParameterC(); }

DocObjectI* IntParameterC::create_from(DocObjectI* source) { return new IntParameterC(source); }

void IntParameterC::take_from(const IntParameterC& other, bool copying)
{
    if (!take_base(other, copying))
        return;
    m_iValue = other.m_iValue;
    m_iIncrement = other.m_iIncrement;
    m_iMin = other.m_iMin;
    m_iMax = other.m_iMax;
    // Copies the strings too, so later label edits on one parameter do not show in the other.
    m_aLabels = other.m_aLabels;
}

int IntParameterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.note(save_base(writer, true));
    writer->begin_chunk(CHUNK_VALUE, CHUNK_VERSION);
    out(static_cast<int32_t>(m_iValue))(static_cast<int32_t>(m_iIncrement));
    out(static_cast<int32_t>(m_iMin))(static_cast<int32_t>(m_iMax));
    writer->end_chunk();
    // One chunk per label means no count is stored; an empty list writes none.
    for (const LabelS& label : m_aLabels) {
        writer->begin_chunk(CHUNK_LABEL, CHUNK_VERSION);
        out.string(label.name, NAME_MAX_LENGTH)(static_cast<int32_t>(label.value));
        writer->end_chunk();
    }
    return out.result();
}

int IntParameterC::load(ChunkFileReaderC* reader)
{
    return load_chunks(reader, true, [&](uint32_t id, uint32_t version) {
        // Chunks of another version are passed over as a success, whatever their id.
        if (version != CHUNK_VERSION)
            return int(CHUNK_OK);
        ChunkFieldReaderC in(reader);
        if (id == CHUNK_VALUE) {
            in(m_iValue)(m_iIncrement)(m_iMin)(m_iMax);
        } else if (id == CHUNK_LABEL) {
            std::string name;
            int32_t value = 0;
            in.string(name, NAME_MAX_LENGTH + 1)(value);
            // A label that was read only in part is not added. Going through add_label keeps the
            // list sorted whatever the order in the file, and a repeated value takes the later
            // name.
            if (in.result() == CHUNK_OK)
                add_label(value, name.c_str());
        }
        return in.result();
    });
}

void IntParameterC::set_increment(float increment) { m_iIncrement = truncate_to_int(increment); }

bool IntParameterC::get_range(float* min, float* max) const
{
    if (min)
        *min = static_cast<float>(m_iMin);
    if (max)
        *max = static_cast<float>(m_iMax);
    return has_range();
}

void IntParameterC::set_min_max(int min, int max)
{
    m_iMin = min;
    m_iMax = max;
    if (min == max)
        m_iFlags &= ~FLAG_RANGE;
    else
        m_iFlags |= FLAG_RANGE;
}

// Tests the lower bound first, then the upper. With bounds 0 and 10, -3 gives 0 and 15 gives 10.
// If min exceeds max, the result is max for every input.
int IntParameterC::clamped(int value) const
{
    if (value < m_iMin)
        value = m_iMin;
    if (value > m_iMax)
        value = m_iMax;
    return value;
}

void IntParameterC::set_label(int value, const std::string& name)
{
    for (LabelS& label : m_aLabels) {
        if (label.value == value) {
            label.name = name;
            return;
        }
    }
    // Finds the first larger value, so the new entry goes before it or at the end. With labels at
    // 1 and 4, adding 3 puts it between them.
    const auto later = std::find_if(m_aLabels.begin(), m_aLabels.end(),
                                    [value](const LabelS& label) { return label.value > value; });
    m_aLabels.insert(later, LabelS{value, name});
}

void IntParameterC::add_label(int value, const char* name) { set_label(value, std::string(name ? name : "")); }

const char* IntParameterC::get_label_name(int index) const
{
    if (index < 0 || index >= get_label_count())
        return "";
    // Points into the stored string, so it must not be kept across changes to the label list.
    return m_aLabels[index].name.c_str();
}

int IntParameterC::get_label_value(int index) const
{
    if (index < 0 || index >= get_label_count())
        return 0;
    return m_aLabels[index].value;
}

void IntParameterC::remove_label(int value)
{
    const auto found = std::find_if(m_aLabels.begin(), m_aLabels.end(),
                                    [value](const LabelS& label) { return label.value == value; });
    // A value without a label is ignored. Values are unique in the list, so one erase is enough.
    if (found != m_aLabels.end())
        m_aLabels.erase(found);
}

int IntParameterC::set_value(int time, const int* value)
{
    if (!value)
        return 0;
    // Constant and track get the same limited number: with a range of 0 to 10, writing 15 stores
    // 10 and passes 10.0 on.
    m_iValue = has_range() ? clamped(*value) : *value;
    const float values[AnimControllerC::MAX_COMPONENTS] = {static_cast<float>(m_iValue), 0.0f, 0.0f, 0.0f};
    set_track_values(time, values);
    return notify_parent(time);
}

void IntParameterC::get_value(int time, int& out) const
{
    if (!uses_track()) {
        out = m_iValue;
        return;
    }
    int value = 0;
    m_pTrack->get_int(value, time);
    // Keys can lead the track outside the bounds, so its result is limited on every read.
    out = has_range() ? clamped(value) : value;
}
