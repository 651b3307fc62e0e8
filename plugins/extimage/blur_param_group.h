#pragma once
#include <cstdint>
#include "player/sdk/doc_kind.h"
#include "player/sdk/color.h"
#include "player/sdk/param_group.h"
#include "player/sdk/transform2.h"

// "Blur": turns the image quad into a grid of copies over time offset,
// rotation, move and scale, each fading along its own curve.
class BlurParamGroupC : public DocKindC<BlurParamGroupC, ParamGroupI> {
public:
    static constexpr int PARAM_COUNT = 42;
    static constexpr uint32_t CHUNK_VERSION = 2;
    enum Block { TIME, ROTATION, MOVE_X, MOVE_Y, SCALE_X, SCALE_Y, BLOCK_COUNT };
    enum StepType { RANDOM, LINEAR, QUADRATIC, KUBIC, EXPONENTIAL };

    struct BlockStateS {
        int8_t enabled = 0;
        int16_t frames = 1;
        int16_t step = 0;  // Time only
        float start = 0.0f;
        float end = 0.0f;
        int32_t step_type = 0;
        float alpha_step = 0.0f;
        int32_t alpha_step_type = 0;
    };
    struct StateS {
        int8_t enabled = 0;
        BlockStateS blocks[BLOCK_COUNT];
    };

    BlurParamGroupC();
    BlurParamGroupC(EffectI* parent, int id);
    explicit BlurParamGroupC(DocObjectI* source);
    ~BlurParamGroupC() override;
    BlurParamGroupC(const BlurParamGroupC&) = delete;
    BlurParamGroupC& operator=(const BlurParamGroupC&) = delete;

    BlurParamGroupC* create() override { return new BlurParamGroupC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new BlurParamGroupC(source); }
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;
    int get_param_count() const override { return PARAM_COUNT; }
    ParameterI* get_param(int index) const override;

    virtual void read_state(int time);
    // Copy indices are taken as 16-bit values, so no more copies than that
    // are told apart; a larger product of frames draws this many.
    static constexpr int MAX_COPY_COUNT = 32768;

    // The product of the blocks' frames; 1 when the blur is off, 0 when
    // negative, at most MAX_COPY_COUNT.
    virtual int get_copy_count();
    // The local transform, alpha and time of copy `index`; false when its
    // alpha is not above 0. Draws from the shared generator.
    virtual bool eval_copy(int index, Transform2C& transform, ColorC& color, int& time);

    const StateS& get_state() const { return m_oState; }

private:
    friend class DocKindC<BlurParamGroupC, ParamGroupI>;
    void take_from(const BlurParamGroupC& group, bool copying);
    void create_params();

    ParameterI* m_aParams[PARAM_COUNT] = {};
    StateS m_oState;
};
