/*
 * Creates the border's switch, colour, size and four corner shifts, stores them and samples them
 * for one time. Ids and chunks are numbered separately: get_param maps an id to its member, and
 * the CHUNKS table links each id to its chunk for both save and load. read_state copies the
 * sampled values into plain members, with the corners in an order of their own.
 */
#include "plugins/extimage/border_param_group.h"

#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/group_params.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/vector2_parameter.h"

namespace {

constexpr uint32_t CHUNK_GROUP = 0x1000;

// Chunk of each parameter; the shifts are stored UL, UR, BL, BR.
struct ChunkOfParam {
    uint32_t chunk;
    int id;
};
// Save writes in this order, while load searches by chunk id, so moving a row changes the file
// layout but not what can be read.
constexpr ChunkOfParam CHUNKS[] = {
    {0x5000, BorderParamGroupC::BORDER},   {0x3000, BorderParamGroupC::COLOR},
    {0x7000, BorderParamGroupC::SIZE},     {0x8000, BorderParamGroupC::UL_SHIFT},
    {0x8001, BorderParamGroupC::UR_SHIFT}, {0x8002, BorderParamGroupC::BL_SHIFT},
    {0x8003, BorderParamGroupC::BR_SHIFT},
};

}  // namespace

BorderParamGroupC::BorderParamGroupC() { create_params(); }

BorderParamGroupC::BorderParamGroupC(EffectI* parent, int id) : DocKindC(parent, id) { create_params(); }

// Creates no parameters, unlike the other two constructors.
BorderParamGroupC::BorderParamGroupC(DocObjectI* source) : DocKindC(source) {}

BorderParamGroupC::~BorderParamGroupC()
{
    DataObjectI::release(m_pBorder);
    DataObjectI::release(m_pColor);
    DataObjectI::release(m_pSize);
    DataObjectI::release(m_pUlShift);
    DataObjectI::release(m_pUrShift);
    DataObjectI::release(m_pBrShift);
    DataObjectI::release(m_pBlShift);
}

void BorderParamGroupC::create_params()
{
    set_name("Border");
    const Vec2fC zero(0.0f, 0.0f);
    const ColorC black(0.0f, 0.0f, 0.0f, 1.0f);
    m_pBorder = IntParameterC::create(this, "Border", 0, BORDER, 2, true, 0, 1, 1);
    m_pBorder->add_label(0, "Disabled");
    m_pBorder->add_label(1, "Enabled");
    m_pColor = ColorParameterC::create(this, "Color", &black, COLOR, 16, true);
    m_pSize = IntParameterC::create(this, "Size", 2, SIZE, 1, true, 0, 10000, 1);
    // Equal limits make set_min_max clear the range flag, so the shifts are not clamped. init
    // copies the vector, so passing the address of a local is enough.
    m_pUlShift = Vector2ParameterC::create(this, "UL Shift", &zero, UL_SHIFT, 1, true, &zero, &zero, 1.0f);
    m_pUrShift = Vector2ParameterC::create(this, "UR Shift", &zero, UR_SHIFT, 1, true, &zero, &zero, 1.0f);
    m_pBrShift = Vector2ParameterC::create(this, "BR Shift", &zero, BR_SHIFT, 1, true, &zero, &zero, 1.0f);
    m_pBlShift = Vector2ParameterC::create(this, "BL Shift", &zero, BL_SHIFT, 1, true, &zero, &zero, 1.0f);
}

// The ids are the indices here; an unknown one gives null.
ParameterI* BorderParamGroupC::get_param(int index) const
{
    switch (index) {
    case BORDER:
        return m_pBorder;
    case COLOR:
        return m_pColor;
    case SIZE:
        return m_pSize;
    case UL_SHIFT:
        return m_pUlShift;
    case UR_SHIFT:
        return m_pUrShift;
    case BR_SHIFT:
        return m_pBrShift;
    case BL_SHIFT:
        return m_pBlShift;
    default:
        return nullptr;
    }
}

void BorderParamGroupC::take_from(const BorderParamGroupC& group, bool copying)
{
    // Both arrays must list the parameters in id order, because the results are picked out by id
    // below.
    ParameterI* mine[PARAM_COUNT] = {m_pBorder, m_pColor, m_pSize, m_pUlShift, m_pUrShift, m_pBrShift, m_pBlShift};
    ParameterI* const theirs[PARAM_COUNT] = {group.m_pBorder,  group.m_pColor,   group.m_pSize,   group.m_pUlShift,
                                             group.m_pUrShift, group.m_pBrShift, group.m_pBlShift};
    take_params(take_base(group, copying), *this, mine, theirs);
    // take_params works on the local array, so its entries have to be written back to the members.
    // The casts rely on each slot still holding its own parameter type.
    m_pBorder = static_cast<IntParameterC*>(mine[BORDER]);
    m_pColor = static_cast<ColorParameterC*>(mine[COLOR]);
    m_pSize = static_cast<IntParameterC*>(mine[SIZE]);
    m_pUlShift = static_cast<Vector2ParameterC*>(mine[UL_SHIFT]);
    m_pUrShift = static_cast<Vector2ParameterC*>(mine[UR_SHIFT]);
    m_pBrShift = static_cast<Vector2ParameterC*>(mine[BR_SHIFT]);
    m_pBlShift = static_cast<Vector2ParameterC*>(mine[BL_SHIFT]);
}

int BorderParamGroupC::save(ChunkWriterI* writer)
{
    writer->begin_chunk(CHUNK_GROUP, CHUNK_VERSION);
    ParamGroupI::save(writer);
    writer->end_chunk();
    int result = 0;
    for (const ChunkOfParam& entry : CHUNKS) {
        ParameterI* param = get_param(entry.id);
        // A missing parameter gets no chunk, and load then has nothing to apply to it.
        if (!param)
            continue;
        writer->begin_chunk(entry.chunk, CHUNK_VERSION);
        result = param->save(writer);
        writer->end_chunk();
    }
    return result;
}

int BorderParamGroupC::load(ChunkFileReaderC* reader)
{
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t chunk) -> int {
        if (chunk == CHUNK_GROUP)
            return ParamGroupI::load(reader);
        for (const ChunkOfParam& entry : CHUNKS) {
            if (entry.chunk == chunk) {
                ParameterI* param = get_param(entry.id);
                // A chunk whose parameter is missing is accepted without being read, as is an
                // unknown chunk.
                return param ? param->load(reader) : CHUNK_OK;
            }
        }
        return CHUNK_OK;
    });
}

void BorderParamGroupC::read_state(int time)
{
    // Stays 0 when the switch parameter is missing, which turns the border off.
    int enabled = 0;
    if (m_pBorder)
        m_pBorder->get_value(time, enabled);
    m_bEnabled = enabled != 0;
    // With the border off, the colour, size and shifts keep the values of the last enabled read,
    // so check m_bEnabled before using them.
    if (!m_bEnabled)
        return;
    if (m_pColor)
        m_pColor->get_value(time, m_cColor);
    if (m_pSize)
        m_pSize->get_value(time, m_iSize);
    // The array goes round the corners as BL, BR, UR, UL, at 0 to 3. This differs from both the id
    // order and the stored order, so an id cannot serve as an index here.
    if (m_pUlShift)
        m_pUlShift->get_value(time, m_aShifts[3]);
    if (m_pUrShift)
        m_pUrShift->get_value(time, m_aShifts[2]);
    if (m_pBlShift)
        m_pBlShift->get_value(time, m_aShifts[0]);
    if (m_pBrShift)
        m_pBrShift->get_value(time, m_aShifts[1]);
}
