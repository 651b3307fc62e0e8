/*
 * Turns a table of OpenGL settings into parameters and applies their values to the current
 * context. A parameter's id is its row in SPECS, its slot in m_aParams and the number used in
 * CHUNKS and read_state, so these four must agree. Each frame runs in a fixed order: read_state
 * evaluates the parameters into m_oState, and clear_buffers and apply_state then work from that
 * copy alone. In the lists that offer "N/A", the value -1 means that the setting is left as the
 * context has it.
 */
#include "plugins/extimage/render_state_param_group.h"

#include <GL/gl.h>

#include "player/sdk/chunk_loop.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/group_params.h"
#include "player/sdk/int_parameter.h"

namespace {

// Holds the base group's own data; the parameter chunks start at 0x3000, clear of this id.
constexpr uint32_t CHUNK_GROUP = 0x1000;

// One entry of a drop-down list: the number the parameter stores and the text that goes with it.
struct LabelS {
    int value;
    const char* text;
};

// Each list becomes an array whose length follows from its entries, which lets L below count them.
#define LABELS(name, ...) constexpr LabelS name[] = {__VA_ARGS__}
// These values go to set_switch unchanged: -1 leaves the capability alone, 0 disables it and 1
// enables it.
LABELS(SWITCH, {-1, "N/A"}, {0, "Disabled"}, {1, "Enabled"});
// There is no "N/A" here, since a buffer is either cleared or not.
LABELS(CLEAR, {0, "Off"}, {1, "On"});
LABELS(MASK, {-1, "N/A"}, {0, "GL_TRUE"}, {1, "GL_FALSE"});
// Label values from 0 up are positions in the FUNCTIONS table further down, so an entry added or
// moved here must change there too. Value 3 is GL_LEQUAL in both.
LABELS(FUNCTION, {-1, "N/A"}, {0, "GL_NEVER"}, {1, "GL_LESS"}, {2, "GL_EQUAL"}, {3, "GL_LEQUAL"}, {4, "GL_GREATER"},
       {5, "GL_NOTEQUAL"}, {6, "GL_GEQUAL"}, {7, "GL_ALWAYS"});
// The source and destination lists differ, so the same number can mean different factors: 5 is
// GL_SRC_ALPHA here but GL_ONE_MINUS_SRC_ALPHA in the destination list.
LABELS(SRC_FACTOR, {-1, "N/A"}, {0, "GL_ZERO"}, {1, "GL_ONE"}, {2, "GL_DST_COLOR"}, {3, "GL_ONE_MINUS_DST_COLOR"},
       {4, "GL_SRC_ALPHA_SATURATE"}, {5, "GL_SRC_ALPHA"}, {6, "GL_ONE_MINUS_SRC_ALPHA"}, {7, "GL_DST_ALPHA"},
       {8, "GL_ONE_MINUS_DST_ALPHA"});
LABELS(DST_FACTOR, {-1, "N/A"}, {0, "GL_ZERO"}, {1, "GL_ONE"}, {2, "GL_SRC_COLOR"}, {3, "GL_ONE_MINUS_SRC_COLOR"},
       {4, "GL_SRC_ALPHA"}, {5, "GL_ONE_MINUS_SRC_ALPHA"}, {6, "GL_DST_ALPHA"}, {7, "GL_ONE_MINUS_DST_ALPHA"});
LABELS(STENCIL_OP, {-1, "N/A"}, {0, "GL_ZERO"}, {1, "GL_KEEP"}, {2, "GL_REPLACE"}, {3, "GL_INCR"}, {4, "GL_DECR"},
       {5, "GL_INVERT"});
LABELS(LOGIC_OP, {-1, "N/A"}, {0, "GL_CLEAR"}, {1, "GL_AND"}, {2, "GL_AND_REVERSE"}, {3, "GL_COPY"},
       {4, "GL_AND_INVERTED"}, {5, "GL_NOOP"}, {6, "GL_XOR"}, {7, "GL_OR"}, {8, "GL_NOR"}, {9, "GL_EQUIV"},
       {10, "GL_INVERT"}, {11, "GL_OR_REVERSE"}, {12, "GL_COPY_INVERTED"}, {13, "GL_OR_INVERTED"}, {14, "GL_NAND"},
       {15, "GL_SET"});
// Has no table of OpenGL values; apply_state compares with 0 itself.
LABELS(FACE, {-1, "N/A"}, {0, "GL_FRONT"}, {1, "GL_BACK"});
#undef LABELS

enum Kind { INT, FLOAT, COLOR };

// One row describes one parameter. Numbers are kept as float for all kinds and cast to int for INT
// rows; the whole numbers used here, up to 65535, are held exactly. COLOR rows use neither value
// nor range, as create_params chooses their colour.
struct ParamSpecS {
    const char* name;
    Kind kind;
    float value;
    int style;
    float min;
    float max;
    const LabelS* labels;
    int label_count;
};

// Expands to the last two fields of a row, the list and its length, so the two cannot get out of
// step.
#define L(set) set, static_cast<int>(sizeof(set) / sizeof(set[0]))
// The row number is the parameter id. Inserting or moving a row shifts the ids after it, and
// CHUNKS and read_state would then address the wrong parameters. Both blend factors default to 5,
// which gives source alpha over one minus source alpha, the usual transparency.
constexpr ParamSpecS SPECS[RenderStateParamGroupC::PARAM_COUNT] = {
    {"Ambient Color", COLOR, 0, 16, 0, 0, nullptr, 0},
    {"Lighting", INT, 0, 2, -1, 1, L(SWITCH)},
    {"Flat Model", INT, 0, 2, -1, 1, L(SWITCH)},
    {"Blending", INT, 0, 2, -1, 1, L(SWITCH)},
    {"Src Blend Factor", INT, 5, 2, -1, 8, L(SRC_FACTOR)},
    {"Dst Blend Factor", INT, 5, 2, -1, 7, L(DST_FACTOR)},
    {"Clear Color Buffer", INT, 0, 2, 0, 1, L(CLEAR)},
    {"Color Value", COLOR, 0, 16, 0, 0, nullptr, 0},
    {"Red Color Mask", INT, 0, 2, -1, 1, L(MASK)},
    {"Green Color Mask", INT, 0, 2, -1, 1, L(MASK)},
    {"Blue Color Mask", INT, 0, 2, -1, 1, L(MASK)},
    {"Alpha Color Mask", INT, 0, 2, -1, 1, L(MASK)},
    {"Clear Depth Buffer", INT, 1, 2, 0, 1, L(CLEAR)},
    {"Depth Value", FLOAT, 1.0f, 1, 0, 1, nullptr, 0},
    {"Depth Mask", INT, 0, 2, -1, 1, L(MASK)},
    {"Depth Test", INT, 1, 2, -1, 1, L(SWITCH)},
    {"Depth Function", INT, 3, 2, -1, 7, L(FUNCTION)},
    {"Clear Stencil Buffer", INT, 0, 2, 0, 1, L(CLEAR)},
    {"Stencil Value", INT, 0, 2, 0, 0, nullptr, 0},
    {"Stencil Test", INT, 0, 2, -1, 1, L(SWITCH)},
    {"Stencil Function", INT, 7, 2, -1, 7, L(FUNCTION)},
    {"Stencil Ref", INT, 0, 1, 0, 0, nullptr, 0},
    {"Stencil Mask", INT, -1, 1, 0, 0, nullptr, 0},
    {"Stencil sfail", INT, -1, 2, -1, 5, L(STENCIL_OP)},
    {"Stencil dpfail", INT, -1, 2, -1, 5, L(STENCIL_OP)},
    {"Stencil dppass", INT, -1, 2, -1, 5, L(STENCIL_OP)},
    {"Alpha Test", INT, -1, 2, -1, 1, L(SWITCH)},
    {"Alpha Function", INT, -1, 2, -1, 7, L(FUNCTION)},
    {"Alpha Coef", FLOAT, 0.0f, 1, 0, 1, nullptr, 0},
    {"LogicOp", INT, 0, 2, -1, 1, L(SWITCH)},
    {"LogicOpMode", INT, -1, 2, -1, 15, L(LOGIC_OP)},
    {"Scissor Test", INT, 0, 2, -1, 1, L(SWITCH)},
    {"Polygon Smooth", INT, -1, 2, -1, 1, L(SWITCH)},
    {"Polygon Offset Fill", INT, -1, 2, -1, 1, L(SWITCH)},
    {"Polygon Offset Line", INT, -1, 2, -1, 1, L(SWITCH)},
    {"Polygon Offset Point", INT, -1, 2, -1, 1, L(SWITCH)},
    {"Polygon Offset Factor", FLOAT, 1.0f, 1, 0, 0, nullptr, 0},
    {"Polygon Offset Units", FLOAT, 1.0f, 1, 0, 0, nullptr, 0},
    {"Line Smooth", INT, -1, 2, -1, 1, L(SWITCH)},
    {"Line Width", FLOAT, 1.0f, 1, 0, 0, nullptr, 0},
    {"Line Stipple", INT, -1, 2, -1, 1, L(SWITCH)},
    {"LS Factor", INT, 1, 1, 1, 255, nullptr, 0},
    {"LS Pattern", INT, -1, 1, 0, 65535, nullptr, 0},
    {"Point Smooth", INT, -1, 2, -1, 1, L(SWITCH)},
    {"Point Size", FLOAT, 1.0f, 1, 0, 0, nullptr, 0},
    {"CullFace", INT, 1, 2, -1, 1, L(SWITCH)},
    {"Culling", INT, 1, 2, -1, 1, L(FACE)},
    {"Normalize", INT, 1, 2, -1, 1, L(SWITCH)},
};
#undef L

// Chunk of each parameter, in the order they are written.
struct ChunkOfParam {
    // Id under which the value is stored in a document. Changing it makes load skip the value in
    // documents already saved.
    uint32_t chunk;
    int id;
};
// Chunk ids do not follow parameter ids: the fourth entry, 0x8000, belongs to parameter 32,
// "Polygon Smooth". Renumbering the parameters means changing the second column and leaving the
// first alone.
constexpr ChunkOfParam CHUNKS[] = {
    {0x3000, 0},  {0x5000, 1},  {0x7000, 2},  {0x8000, 32}, {0x9000, 3},  {0x9001, 4},  {0x9002, 5},
    {0x9003, 26}, {0x9004, 27}, {0x9005, 28}, {0x9006, 15}, {0x9007, 16}, {0x9008, 31}, {0x9009, 19},
    {0x9010, 20}, {0x9011, 21}, {0x9012, 22}, {0x9013, 23}, {0x9014, 24}, {0x9015, 25}, {0x9016, 29},
    {0x9017, 30}, {0x9018, 45}, {0x9043, 46}, {0x9019, 39}, {0x9020, 33}, {0x9021, 36}, {0x9022, 37},
    {0x9023, 47}, {0x9024, 6},  {0x9025, 7},  {0x9026, 8},  {0x9027, 9},  {0x9028, 10}, {0x9029, 11},
    {0x9030, 12}, {0x9031, 13}, {0x9032, 14}, {0x9033, 17}, {0x9034, 18}, {0x9035, 34}, {0x9036, 35},
    {0x9037, 38}, {0x9038, 43}, {0x9039, 40}, {0x9040, 44}, {0x9041, 41}, {0x9042, 42},
};
// Catches a parameter added without a chunk. It compares counts only, so an id entered twice in
// place of another would still compile.
static_assert(sizeof(CHUNKS) / sizeof(CHUNKS[0]) == RenderStateParamGroupC::PARAM_COUNT);

// List index to OpenGL value; an index outside the list is kept.
template <size_t N>
int32_t to_gl(const int32_t (&table)[N], int index)
{
    // Keeping -1 as it is carries the "N/A" choice through to apply_state. The sign is tested
    // before the cast, because -1 as size_t would be a huge number. Index 3 in FUNCTIONS gives
    // GL_LEQUAL.
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : index;
}
// This table and the four after it list the OpenGL values in the order of the labels above.
constexpr int32_t SRC_FACTORS[] = {GL_ZERO,      GL_ONE,           GL_DST_COLOR,          GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA};
constexpr int32_t DST_FACTORS[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR,  GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
constexpr int32_t FUNCTIONS[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr int32_t STENCIL_OPS[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
constexpr int32_t LOGIC_OPS[] = {GL_CLEAR, GL_AND,  GL_AND_REVERSE, GL_COPY,          GL_AND_INVERTED, GL_NOOP,
                                 GL_XOR,   GL_OR,   GL_NOR,         GL_EQUIV,         GL_INVERT,       GL_OR_REVERSE,
                                 GL_COPY_INVERTED,  GL_OR_INVERTED, GL_NAND,          GL_SET};

// The mask labels run the other way round: 0 is GL_TRUE.
int32_t to_mask(int value) { return value == 0 ? 1 : value == 1 ? 0 : value; }

// Any value other than -1 and 0 enables the capability.
void set_switch(GLenum capability, int8_t value)
{
    if (value == -1)
        return;
    if (value == 0)
        glDisable(capability);
    else
        glEnable(capability);
}

}  // namespace

RenderStateParamGroupC::RenderStateParamGroupC() { create_params(); }

RenderStateParamGroupC::RenderStateParamGroupC(EffectI* parent, int id) : DocKindC(parent, id) { create_params(); }

// Does not call create_params: a group made from a source can receive shared parameters through
// take_from, so building a set of its own would be wasted.
RenderStateParamGroupC::RenderStateParamGroupC(DocObjectI* source) : DocKindC(source) {}

// The parameters may be shared with another group, so they are given back through release and not
// deleted.
RenderStateParamGroupC::~RenderStateParamGroupC() { release_params(m_aParams); }

// Builds the parameters from SPECS, with the loop index serving as id and as array slot, which is
// what lets the other methods index m_aParams by id.
void RenderStateParamGroupC::create_params()
{
    set_name("Render");
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const ParamSpecS& spec = SPECS[id];
        switch (spec.kind) {
        case COLOR: {
            // The ambient colour starts at 0.2 grey, which is also OpenGL's own default for the
            // light model; the clear colour starts as opaque black.
            const ColorC value = id == 0 ? ColorC(0.2f, 0.2f, 0.2f, 1.0f) : ColorC(0.0f, 0.0f, 0.0f, 1.0f);
            m_aParams[id] = ColorParameterC::create(this, spec.name, &value, id, spec.style, true);
            break;
        }
        case FLOAT:
            m_aParams[id] =
                FloatParameterC::create(this, spec.name, spec.value, id, spec.style, true, spec.min, spec.max, 0.01f);
            break;
        case INT: {
            IntParameterC* param =
                IntParameterC::create(this, spec.name, static_cast<int>(spec.value), id, spec.style, true,
                                      static_cast<int>(spec.min), static_cast<int>(spec.max), 1);
            // Rows without a list have a count of 0, so the null pointer in them is not read.
            for (int i = 0; i < spec.label_count; ++i)
                param->add_label(spec.labels[i].value, spec.labels[i].text);
            m_aParams[id] = param;
            break;
        }
        }
    }
}

// An index out of range gives null instead of reading past the array.
ParameterI* RenderStateParamGroupC::get_param(int index) const
{
    return index >= 0 && index < PARAM_COUNT ? m_aParams[index] : nullptr;
}

// take_base handles the group part and returns the decision that take_params then applies to each
// parameter, so the group and its parameters are treated the same way.
void RenderStateParamGroupC::take_from(const RenderStateParamGroupC& group, bool copying)
{
    take_params(take_base(group, copying), *this, m_aParams, group.m_aParams);
}

// Writes the base group first and then the parameters in the order of CHUNKS. An empty slot writes
// no chunk.
int RenderStateParamGroupC::save(ChunkWriterI* writer)
{
    writer->begin_chunk(CHUNK_GROUP, CHUNK_VERSION);
    ParamGroupI::save(writer);
    writer->end_chunk();
    int result = 0;
    for (const ChunkOfParam& entry : CHUNKS) {
        if (!m_aParams[entry.id])
            continue;
        writer->begin_chunk(entry.chunk, CHUNK_VERSION);
        result = m_aParams[entry.id]->save(writer);
        writer->end_chunk();
    }
    return result;
}

// Finds the parameter by chunk id, so the order in the file does not matter. A parameter whose
// chunk is absent keeps the value it had, and an unknown id is passed over.
int RenderStateParamGroupC::load(ChunkFileReaderC* reader)
{
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t chunk) -> int {
        if (chunk == CHUNK_GROUP)
            return ParamGroupI::load(reader);
        for (const ChunkOfParam& entry : CHUNKS)
            if (entry.chunk == chunk)
                return m_aParams[entry.id] ? m_aParams[entry.id]->load(reader) : CHUNK_OK;
        return CHUNK_OK;
    });
}

// Evaluates all the settings at one time, so clearing and applying see the same moment. It has to
// run before either of them in a frame, because they do not look at the parameters.
void RenderStateParamGroupC::read_state(int time)
{
    // A missing parameter reads as 0, which for a switch means disabled and not "N/A".
    auto int_at = [&](int id) {
        int value = 0;
        if (auto* param = dynamic_cast<IntParameterC*>(m_aParams[id]))
            param->get_value(time, value);
        return value;
    };
    // Keeps the low byte and reads it as signed: -1 becomes 255 and then -1 again, so the "N/A"
    // marker survives the narrowing.
    auto flag_at = [&](int id) { return static_cast<int8_t>(int_at(id) & 0xFF); };
    auto float_at = [&](int id) {
        float value = 0.0f;
        if (auto* param = dynamic_cast<FloatParameterC*>(m_aParams[id]))
            param->get_value(time, value);
        return value;
    };
    // Without the parameter, the colour from the previous evaluation stays.
    auto color_at = [&](int id, ColorC& out) {
        if (auto* param = dynamic_cast<ColorParameterC*>(m_aParams[id]))
            param->get_value(time, out);
    };
    RenderStateS& s = m_oState;
    color_at(0, s.ambient);
    s.lighting = flag_at(1);
    s.flat_model = flag_at(2);
    s.polygon_smooth = flag_at(32);
    s.blending = flag_at(3);
    // List positions become OpenGL values here, so apply_state receives either a value it can pass
    // on or -1.
    s.src_factor = to_gl(SRC_FACTORS, int_at(4));
    s.dst_factor = to_gl(DST_FACTORS, int_at(5));
    s.alpha_test = flag_at(26);
    s.alpha_function = to_gl(FUNCTIONS, int_at(27));
    s.alpha_ref = float_at(28);
    s.depth_test = flag_at(15);
    s.depth_function = to_gl(FUNCTIONS, int_at(16));
    s.scissor_test = flag_at(31);
    s.stencil_test = flag_at(19);
    s.stencil_function = to_gl(FUNCTIONS, int_at(20));
    s.stencil_ref = int_at(21);
    // The default of -1 is a real mask here, not "N/A": cast to unsigned in apply_state it has all
    // bits set.
    s.stencil_mask = int_at(22);
    s.stencil_fail = to_gl(STENCIL_OPS, int_at(23));
    s.depth_fail = to_gl(STENCIL_OPS, int_at(24));
    s.depth_pass = to_gl(STENCIL_OPS, int_at(25));
    s.logic_op = flag_at(29);
    s.logic_op_mode = to_gl(LOGIC_OPS, int_at(30));
    s.cull_face = flag_at(45);
    s.culling = flag_at(46);
    s.line_width = float_at(39);
    s.polygon_offset_fill = flag_at(33);
    s.polygon_offset_factor = float_at(36);
    s.polygon_offset_units = float_at(37);
    s.normalize = flag_at(47);
    s.clear_color_buffer = flag_at(6);
    color_at(7, s.clear_color);
    // The masks are turned round here, so that apply_state can cast them straight to GLboolean:
    // label 0 becomes 1 (write), label 1 becomes 0 (do not write), and -1 stays.
    s.red_mask = to_mask(int_at(8));
    s.green_mask = to_mask(int_at(9));
    s.blue_mask = to_mask(int_at(10));
    s.alpha_mask = to_mask(int_at(11));
    s.clear_depth_buffer = flag_at(12);
    s.clear_depth = float_at(13);
    s.depth_mask = to_mask(int_at(14));
    s.clear_stencil_buffer = flag_at(17);
    s.clear_stencil = int_at(18);
    s.polygon_offset_line = flag_at(34);
    s.polygon_offset_point = flag_at(35);
    s.line_smooth = flag_at(38);
    s.point_smooth = flag_at(43);
    s.line_stipple = flag_at(40);
    s.point_size = float_at(44);
    s.stipple_factor = int_at(41);
    // The default of -1 becomes 0xFFFF, a pattern with all 16 bits set, which draws an unbroken
    // line.
    s.stipple_pattern = static_cast<uint16_t>(int_at(42) & 0xFFFF);
}

// Gathers the chosen buffers into one mask, so a single glClear handles them together. Each clear
// value is set only when its buffer is going to be cleared.
void RenderStateParamGroupC::clear_buffers()
{
    const RenderStateS& s = m_oState;
    GLbitfield mask = 0;
    if (s.clear_color_buffer) {
        glClearColor(s.clear_color.r, s.clear_color.g, s.clear_color.b, s.clear_color.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (s.clear_depth_buffer) {
        glClearDepth(static_cast<double>(s.clear_depth));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (s.clear_stencil_buffer) {
        glClearStencil(s.clear_stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // With no buffer chosen the mask is 0 and the call clears nothing.
    glClear(mask);
}

// Sends the stored state to OpenGL. Nothing is saved or put back, so the settings last beyond this
// effect's own drawing.
void RenderStateParamGroupC::apply_state()
{
    RenderStateS& s = m_oState;
    // glColorMask sets all four channels at once, so a single "N/A" leaves the whole mask as it
    // was.
    if (s.red_mask != -1 && s.green_mask != -1 && s.blue_mask != -1 && s.alpha_mask != -1)
        glColorMask(static_cast<GLboolean>(s.red_mask), static_cast<GLboolean>(s.green_mask),
                    static_cast<GLboolean>(s.blue_mask), static_cast<GLboolean>(s.alpha_mask));
    set_switch(GL_SCISSOR_TEST, s.scissor_test);
    if (s.flat_model != -1)
        glShadeModel(s.flat_model ? GL_FLAT : GL_SMOOTH);
    set_switch(GL_BLEND, s.blending);
    // Both factors go into one call, so it is skipped when either is "N/A". The replacements below
    // are written into m_oState and last until the next read_state.
    if (s.src_factor != -1 && s.dst_factor != -1) {
        // Factors on destination alpha are drawn as GL_ONE.
        if (s.src_factor == GL_DST_ALPHA || s.src_factor == GL_ONE_MINUS_DST_ALPHA)
            s.src_factor = GL_ONE;
        if (s.dst_factor == GL_DST_ALPHA || s.dst_factor == GL_ONE_MINUS_DST_ALPHA)
            s.dst_factor = GL_ONE;
        glBlendFunc(static_cast<GLenum>(s.src_factor), static_cast<GLenum>(s.dst_factor));
    }
    set_switch(GL_ALPHA_TEST, s.alpha_test);
    // The reference value has no "N/A" of its own; it takes effect only together with a function.
    if (s.alpha_function != -1)
        glAlphaFunc(static_cast<GLenum>(s.alpha_function), s.alpha_ref);
    set_switch(GL_DEPTH_TEST, s.depth_test);
    if (s.depth_function != -1)
        glDepthFunc(static_cast<GLenum>(s.depth_function));
    if (s.depth_mask != -1)
        glDepthMask(static_cast<GLboolean>(s.depth_mask));
    set_switch(GL_STENCIL_TEST, s.stencil_test);
    // The function decides for all three values: with "N/A" chosen, the reference and the mask are
    // ignored too.
    if (s.stencil_function != -1)
        glStencilFunc(static_cast<GLenum>(s.stencil_function), s.stencil_ref, static_cast<GLuint>(s.stencil_mask));
    // The three operations are set by one call and are skipped together if one of them is "N/A".
    // They all default to -1, so this happens until all three are chosen.
    if (s.stencil_fail != -1 && s.depth_fail != -1 && s.depth_pass != -1)
        glStencilOp(static_cast<GLenum>(s.stencil_fail), static_cast<GLenum>(s.depth_fail),
                    static_cast<GLenum>(s.depth_pass));
    set_switch(GL_COLOR_LOGIC_OP, s.logic_op);
    if (s.logic_op_mode != -1)
        glLogicOp(static_cast<GLenum>(s.logic_op_mode));
    // Chooses which face would be culled; whether culling happens at all is up to the switch that
    // follows.
    if (s.culling != -1)
        glCullFace(s.culling == 0 ? GL_FRONT : GL_BACK);
    set_switch(GL_CULL_FACE, s.cull_face);
    set_switch(GL_POLYGON_SMOOTH, s.polygon_smooth);
    set_switch(GL_POLYGON_OFFSET_FILL, s.polygon_offset_fill);
    set_switch(GL_POLYGON_OFFSET_LINE, s.polygon_offset_line);
    set_switch(GL_POLYGON_OFFSET_POINT, s.polygon_offset_point);
    // Set on every call, as the two numbers have no "N/A"; they show only for the polygon modes
    // whose offset is enabled.
    glPolygonOffset(s.polygon_offset_factor, s.polygon_offset_units);
    set_switch(GL_LINE_SMOOTH, s.line_smooth);
    // Line width, point size and the stipple values also have no "N/A", so they replace whatever
    // the context had.
    glLineWidth(s.line_width);
    set_switch(GL_POINT_SMOOTH, s.point_smooth);
    glPointSize(s.point_size);
    set_switch(GL_LINE_STIPPLE, s.line_stipple);
    glLineStipple(s.stipple_factor, s.stipple_pattern);
    set_switch(GL_NORMALIZE, s.normalize);
    // Goes to the light model, so it shows only in drawing done with lighting enabled.
    const GLfloat ambient[4] = {s.ambient.r, s.ambient.g, s.ambient.b, s.ambient.a};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    set_switch(GL_LIGHTING, s.lighting);
}
