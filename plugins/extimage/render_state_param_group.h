/*
 * Describes the OpenGL overrides of the image pass twice: as document parameters in
 * RenderStateParamGroupC and as plain values in RenderStateS. The group evaluates its parameters
 * for a given time into one RenderStateS member, which get_state() hands out by reference.
 * Clearing the buffers and applying the state are separate virtual calls, so a caller chooses
 * their order and a derived group can replace either one.
 */
#pragma once
#include <cstdint>
#include "player/sdk/doc_kind.h"
#include "player/sdk/color.h"
#include "player/sdk/param_group.h"

// The OpenGL state of the image quads, evaluated once per frame. Flags hold
// the low byte of their parameter (-1 leaves the state alone); enumerants
// are OpenGL values or -1.
struct RenderStateS {
    ColorC ambient{0.0f, 0.0f, 0.0f, 1.0f};
    // Only the low byte survives in an int8_t flag: a parameter of 256 reads as 0, and 255 reads
    // as -1, which leaves the state alone.
    int8_t lighting = -1;
    int8_t flat_model = -1;
    int8_t polygon_smooth = -1;
    int8_t blending = -1;
    int32_t src_factor = -1;
    int32_t dst_factor = -1;
    int8_t alpha_test = -1;
    int32_t alpha_function = -1;
    float alpha_ref = 0.0f;
    int8_t depth_test = -1;
    int32_t depth_function = -1;
    int8_t scissor_test = -1;
    int8_t stencil_test = -1;
    int32_t stencil_function = -1;
    int32_t stencil_ref = 0;
    int32_t stencil_mask = -1;
    int32_t stencil_fail = -1;
    int32_t depth_fail = -1;
    int32_t depth_pass = -1;
    int8_t logic_op = -1;
    int32_t logic_op_mode = -1;
    int8_t cull_face = -1;
    int8_t culling = -1;
    float line_width = 1.0f;
    int8_t polygon_offset_fill = -1;
    float polygon_offset_factor = 0.0f;
    float polygon_offset_units = 0.0f;
    int8_t normalize = -1;
    // The three clear flags start at 0, not -1: no buffer is chosen for clearing by default.
    int8_t clear_color_buffer = 0;
    ColorC clear_color{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t red_mask = -1;
    int32_t green_mask = -1;
    int32_t blue_mask = -1;
    int32_t alpha_mask = -1;
    int8_t clear_depth_buffer = 0;
    float clear_depth = 1.0f;
    int32_t depth_mask = -1;
    int8_t clear_stencil_buffer = 0;
    int32_t clear_stencil = 0;
    int8_t polygon_offset_line = -1;
    int8_t polygon_offset_point = -1;
    int8_t line_smooth = -1;
    int8_t point_smooth = -1;
    int8_t line_stipple = -1;
    float point_size = 1.0f;
    int32_t stipple_factor = 1;
    uint16_t stipple_pattern = 0;
};

// "Render": overrides of the OpenGL state for the image pass, and clears
// before it.
class RenderStateParamGroupC : public DocKindC<RenderStateParamGroupC, ParamGroupI> {
public:
    // Equal to the number of fields in RenderStateS; a new parameter with its own field changes
    // both.
    static constexpr int PARAM_COUNT = 48;
    static constexpr uint32_t CHUNK_VERSION = 2;

    RenderStateParamGroupC();
    RenderStateParamGroupC(EffectI* parent, int id);
    explicit RenderStateParamGroupC(DocObjectI* source);
    ~RenderStateParamGroupC() override;
    // A memberwise copy would leave two groups holding the same parameter pointers, so duplicates
    // go through create_from().
    RenderStateParamGroupC(const RenderStateParamGroupC&) = delete;
    RenderStateParamGroupC& operator=(const RenderStateParamGroupC&) = delete;

    RenderStateParamGroupC* create() override { return new RenderStateParamGroupC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new RenderStateParamGroupC(source); }
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;
    int get_param_count() const override { return PARAM_COUNT; }
    ParameterI* get_param(int index) const override;

    virtual void read_state(int time);
    // glClear of the chosen buffers; glClear(0) when none is chosen.
    virtual void clear_buffers();
    virtual void apply_state();

    // Refers to the group's own member, so it must not outlive the group.
    const RenderStateS& get_state() const { return m_oState; }

private:
    friend class DocKindC<RenderStateParamGroupC, ParamGroupI>;
    void take_from(const RenderStateParamGroupC& group, bool copying);
    void create_params();

    ParameterI* m_aParams[PARAM_COUNT] = {};
    RenderStateS m_oState;
};
