/*
 * Builds the blur's 42 parameters and turns them into a set of copies, each with its own
 * transform, alpha and time. read_state must run first: it samples the parameters at one time into
 * m_oState, and get_copy_count and eval_copy work from that state alone. A copy index is split
 * into one digit per block, and each digit drives that block's value and alpha curves. Parameter
 * ids serve as array indices and as chunk offsets, so creation, reading and storage all depend on
 * the same numbering.
 */
#include "plugins/extimage/blur_param_group.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "player/sdk/chunk_loop.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/group_params.h"
#include "player/sdk/int_parameter.h"
#include "engine/math/tsg_random.h"

namespace {

constexpr uint32_t CHUNK_GROUP = 0x1000;
// A parameter's chunk is this base plus its id, so the last one, id 41, uses 0x2029.
constexpr uint32_t CHUNK_PARAM_BASE = 0x2000;
constexpr float RANDOM_SCALE = 1.0f / 32767.0f;
constexpr const char* STEP_LABELS[] = {"RANDOM", "LINEAR", "QUADRATIC", "KUBIC", "EXPONENTIAL"};

// For the Time row just the name is used; create_params writes that block's other settings itself.
struct BlockSpecS {
    const char* name;
    const char* start_name;
    const char* end_name;
    float start;
    float end;
    int style;
    float increment;
};
// Indexed by Block, so the rows must keep the order of that enum.
constexpr BlockSpecS BLOCKS[BlurParamGroupC::BLOCK_COUNT] = {
    {"Time", nullptr, nullptr, 0, 0, 0, 0},
    {"Rotation", "  Start Angle", "  End Angle", -30.0f, 30.0f, 65, 5.0f},
    {"Move X", "  Start Range", "  End Range", -50.0f, 50.0f, 1, 5.0f},
    {"Move Y", "  Start Range", "  End Range", -50.0f, 50.0f, 1, 5.0f},
    {"Scale X", "  Start Scale", "  End Scale", 1.0f, 1.2f, 33, 0.01f},
    {"Scale Y", "  Start Scale", "  End Scale", 1.0f, 1.2f, 33, 5.0f},
};

// First id of a block: Time has 6 parameters (1 to 6), every other block 7.
int block_base(int block) { return block == 0 ? 1 : 7 + (block - 1) * 7; }

float pow2(int n) { return std::ldexp(1.0f, n); }

// Signed 32-bit products wrap as they do in two's complement, never overflow.
int32_t mul32(int32_t a, int32_t b)
{
    // Unsigned multiplication wraps by definition: 65536 * 65536 gives 0 here, where the signed
    // product would be undefined behaviour.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A block's value for index i of f frames; the start value for an unknown type.
float block_value(const BlurParamGroupC::BlockStateS& b, int i)
{
    const float s = b.start;
    const float e = b.end;
    const int f = b.frames;
    // With start -30, end 30 and 4 frames, LINEAR gives -30, -15, 0 and 15: i stops at f - 1, so
    // the end value is not reached. At i = 2, QUADRATIC gives -15 and KUBIC -22.5.
    switch (b.step_type) {
    case BlurParamGroupC::RANDOM:
        return s + (e - s) * static_cast<float>(TsgRand()) * RANDOM_SCALE;
    case BlurParamGroupC::LINEAR:
        return s + (e - s) / static_cast<float>(f) * static_cast<float>(i);
    case BlurParamGroupC::QUADRATIC:
        return s + (e - s) / static_cast<float>(mul32(f, f)) * static_cast<float>(i) * static_cast<float>(i);
    case BlurParamGroupC::KUBIC:
        return s + (e - s) / static_cast<float>(mul32(mul32(f, f), f)) * static_cast<float>(i) *
                       static_cast<float>(i) * static_cast<float>(i);
    case BlurParamGroupC::EXPONENTIAL:
        // Index 0 is already off the start, because pow2(0) is 1: from -30 to 30 over 4 frames it
        // gives -30 + 60 / 16 = -26.25.
        return s + (e - s) / pow2(f) * pow2(i);
    default:
        return s;
    }
}

// What a block takes from the alpha; nothing for an unknown type.
float alpha_loss(const BlurParamGroupC::BlockStateS& b, int i)
{
    const float p = b.alpha_step;
    const float fi = static_cast<float>(i);
    // With a step of 0.1 at index 3, LINEAR takes 0.3, QUADRATIC 0.9, KUBIC 2.7 and EXPONENTIAL
    // 0.8. At index 0 the first three of these take nothing, while EXPONENTIAL takes the whole
    // step.
    switch (b.alpha_step_type) {
    case BlurParamGroupC::RANDOM:
        return static_cast<float>(TsgRand()) * RANDOM_SCALE * p;
    case BlurParamGroupC::LINEAR:
        return fi * p;
    case BlurParamGroupC::QUADRATIC:
        return static_cast<float>(mul32(i, i)) * p;
    case BlurParamGroupC::KUBIC:
        return static_cast<float>(mul32(mul32(i, i), i)) * p;
    case BlurParamGroupC::EXPONENTIAL:
        return pow2(i) * p;
    default:
        return 0.0f;
    }
}

}  // namespace

BlurParamGroupC::BlurParamGroupC() { create_params(); }

BlurParamGroupC::BlurParamGroupC(EffectI* parent, int id) : DocKindC(parent, id) { create_params(); }

// Creates no parameters, so the array starts out all null; save, load and read_state each allow
// for null entries.
BlurParamGroupC::BlurParamGroupC(DocObjectI* source) : DocKindC(source) {}

BlurParamGroupC::~BlurParamGroupC() { release_params(m_aParams); }

// Fills the array in id order: the switch at 0, Time at 1 to 6, then five blocks of 7, which makes
// 1 + 6 + 35 = 42. read_state walks the ids in the same sequence, so a parameter added or moved
// here must be added or moved there and in block_base.
void BlurParamGroupC::create_params()
{
    set_name("Blur");
    auto step_type = [&](const char* name, int id, int max) {
        IntParameterC* param = IntParameterC::create(this, name, 0, id, 2, true, 0, max, 1);
        for (int i = 0; i < 5; ++i)
            param->add_label(i, STEP_LABELS[i]);
        m_aParams[id] = param;
    };
    IntParameterC* enabled = IntParameterC::create(this, "Enabled", 0, 0, 2, true, 0, 1, 1);
    enabled->add_label(0, "False");
    enabled->add_label(1, "True");
    m_aParams[0] = enabled;
    for (int block = 0; block < BLOCK_COUNT; ++block) {
        const BlockSpecS& spec = BLOCKS[block];
        int id = block_base(block);
        IntParameterC* on = IntParameterC::create(this, spec.name, 0, id, 2, true, 0, 1, 1);
        on->add_label(0, "Disabled");
        on->add_label(1, "Enabled");
        m_aParams[id++] = on;
        m_aParams[id] = IntParameterC::create(this, "  Frames", 2, id, 1, true, 0, 0, 1);
        ++id;
        if (block == TIME) {
            m_aParams[id] = IntParameterC::create(this, "  Step", 160, id, 1, true, 0, 0, 1);
            ++id;
        } else {
            m_aParams[id] = FloatParameterC::create(this, spec.start_name, spec.start, id, spec.style, true, 0.0f,
                                                    0.0f, spec.increment);
            ++id;
            m_aParams[id] = FloatParameterC::create(this, spec.end_name, spec.end, id, spec.style, true, 0.0f, 0.0f,
                                                    spec.increment);
            ++id;
        }
        step_type("  Step Type", id, 4);
        ++id;
        m_aParams[id] = FloatParameterC::create(this, "  Alpha Step", 0.1f, id, 1, true, 0.0f, 1.0f, 0.01f);
        ++id;
        // Time's alpha curve gets a maximum of 2, QUADRATIC, though all five labels are added; the
        // other blocks go up to EXPONENTIAL.
        step_type("  AlphaStep Type", id, block == TIME ? 2 : 4);
    }
}

ParameterI* BlurParamGroupC::get_param(int index) const
{
    return index >= 0 && index < PARAM_COUNT ? m_aParams[index] : nullptr;
}

void BlurParamGroupC::take_from(const BlurParamGroupC& group, bool copying)
{
    take_params(take_base(group, copying), *this, m_aParams, group.m_aParams);
}

int BlurParamGroupC::save(ChunkWriterI* writer)
{
    writer->begin_chunk(CHUNK_GROUP, CHUNK_VERSION);
    ParamGroupI::save(writer);
    writer->end_chunk();
    int result = 0;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        // A missing parameter writes no chunk, and load then leaves that id untouched.
        if (!m_aParams[id])
            continue;
        writer->begin_chunk(CHUNK_PARAM_BASE + id, CHUNK_VERSION);
        result = m_aParams[id]->save(writer);
        writer->end_chunk();
    }
    return result;
}

int BlurParamGroupC::load(ChunkFileReaderC* reader)
{
    // Each chunk finds its parameter by id, so the order in the file does not matter. Chunks
    // outside the known ids are accepted and ignored.
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t chunk) -> int {
        if (chunk == CHUNK_GROUP)
            return ParamGroupI::load(reader);
        if (chunk >= CHUNK_PARAM_BASE && chunk < CHUNK_PARAM_BASE + PARAM_COUNT) {
            ParameterI* param = m_aParams[chunk - CHUNK_PARAM_BASE];
            return param ? param->load(reader) : CHUNK_OK;
        }
        return CHUNK_OK;
    });
}

void BlurParamGroupC::read_state(int time)
{
    auto int_at = [&](int id) {
        int value = 0;
        // A null entry or a parameter of another type fails the cast and reads as 0.
        if (auto* param = dynamic_cast<IntParameterC*>(m_aParams[id]))
            param->get_value(time, value);
        return value;
    };
    auto float_at = [&](int id) {
        float value = 0.0f;
        if (auto* param = dynamic_cast<FloatParameterC*>(m_aParams[id]))
            param->get_value(time, value);
        return value;
    };
    // Keeps the low byte alone, so a value of 256 would count as off.
    m_oState.enabled = static_cast<int8_t>(int_at(0) & 0xFF);
    for (int block = 0; block < BLOCK_COUNT; ++block) {
        BlockStateS& b = m_oState.blocks[block];
        int id = block_base(block);
        b.enabled = static_cast<int8_t>(int_at(id++) & 0xFF);
        const int frames = int_at(id++);
        // A disabled block counts as one frame: it leaves the product unchanged and its digit
        // stays 0. Its parameters are still read, which keeps id in step. The count is cut to 16
        // bits, so 40000 becomes -25536.
        b.frames = b.enabled ? static_cast<int16_t>(frames) : int16_t(1);
        if (block == TIME) {
            b.step = static_cast<int16_t>(int_at(id++));
        } else {
            b.start = float_at(id++);
            b.end = float_at(id++);
        }
        b.step_type = int_at(id++);
        b.alpha_step = float_at(id++);
        b.alpha_step_type = int_at(id++);
    }
}

int BlurParamGroupC::get_copy_count()
{
    if (!m_oState.enabled)
        return 1;
    // Time with 2 frames and Rotation with 3, the rest disabled, give 6 copies. A single block
    // with 0 frames gives none.
    int32_t count = 1;
    for (const BlockStateS& b : m_oState.blocks)
        count = mul32(count, b.frames);
    if (count < 0)
        return 0;
    return count > MAX_COPY_COUNT ? MAX_COPY_COUNT : count;
}

bool BlurParamGroupC::eval_copy(int index, Transform2C& transform, ColorC& color, int& time)
{
    // Done before the enabled check, so with the blur off the caller gets an identity transform
    // and its colour and time unchanged.
    transform.set_identity();
    if (!m_oState.enabled)
        return true;
    const BlockStateS* b = m_oState.blocks;
    // Mixed radix, Time most significant; the digits of each remainder are
    // taken as 16-bit values like the frame counts.
    int divisor = 1;
    int digits[BLOCK_COUNT];
    int radix[BLOCK_COUNT];
    // Runs from the last block back, so radix[block] is the product of the frames of the blocks
    // after it. Frames of 2, 3, 4, 1, 1, 1 give radices 12, 4, 1, 1, 1, 1.
    for (int block = BLOCK_COUNT - 1; block >= 0; --block) {
        radix[block] = divisor;
        divisor = mul32(divisor, b[block].frames);
    }
    for (int block = 0; block < BLOCK_COUNT; ++block) {
        int16_t rest = static_cast<int16_t>(index);
        // Continuing with those radices, index 17 gives Time 17 / 12 = 1, Rotation (17 % 12) / 4 =
        // 1 and Move X (17 % 4) / 1 = 1; 12 + 4 + 1 is 17 again.
        if (block > 0) {
            const int modulus = radix[block - 1];
            // A radix can be 0 when a block has 0 frames or the product wraps; the digit is then 0
            // instead of a division by zero.
            rest = modulus != 0 ? static_cast<int16_t>(static_cast<int16_t>(index) % modulus) : int16_t(0);
        }
        digits[block] = radix[block] != 0 ? rest / radix[block] : 0;
    }

    float alpha = 1.0f;
    const BlockStateS& t = b[TIME];
    if (t.enabled) {
        const int k = digits[TIME];
        const int s = t.step;
        // The offset is subtracted, so a positive step moves copies back in time. With step 160
        // and digit 3, LINEAR goes back 480, QUADRATIC 1440, KUBIC 4320 and EXPONENTIAL 1280.
        switch (t.step_type) {
        case RANDOM:
            time = sub32(time, (TsgRand() * s) / 32767);
            break;
        case LINEAR:
            time = sub32(time, mul32(s, k));
            break;
        case QUADRATIC:
            time = sub32(time, mul32(mul32(s, k), k));
            break;
        case KUBIC:
            time = sub32(time, mul32(mul32(mul32(s, k), k), k));
            break;
        case EXPONENTIAL: {
            // Past 2^31 the offset stops at the largest the time can take.
            const double offset = std::ldexp(static_cast<double>(s), k);
            // Clamped while still a double, because converting one outside the int32_t range is
            // undefined.
            time = sub32(time, static_cast<int32_t>(std::clamp(offset, -2147483647.0, 2147483647.0)));
            break;
        }
        default:
            break;
        }
        alpha = 1.0f - alpha_loss(t, k);
    }
    if (b[ROTATION].enabled) {
        // Value first, alpha second: with RANDOM curves both draw from the shared generator, so
        // swapping them changes the picture for the same sequence.
        const float degrees = block_value(b[ROTATION], digits[ROTATION]);
        alpha -= alpha_loss(b[ROTATION], digits[ROTATION]);
        transform.set_rotation(degrees * (1.0f / 180.0f) * std::numbers::pi_v<float>);
    }
    Vec2fC move(0.0f, 0.0f);
    for (int block : {MOVE_X, MOVE_Y}) {
        if (!b[block].enabled)
            continue;
        (block == MOVE_X ? move.x : move.y) = block_value(b[block], digits[block]);
        alpha -= alpha_loss(b[block], digits[block]);
    }
    // One enabled axis is enough; the other keeps its 0.
    if (b[MOVE_X].enabled || b[MOVE_Y].enabled) {
        Transform2C translation;
        translation.set_translation(move);
        // Transform products do not commute, so the order rotation, move, scale has to stay.
        transform = transform.multiply(translation);
    }
    Vec2fC scale(1.0f, 1.0f);
    for (int block : {SCALE_X, SCALE_Y}) {
        if (!b[block].enabled)
            continue;
        // An unknown curve leaves the scale at 1.
        const bool known = b[block].step_type >= RANDOM && b[block].step_type <= EXPONENTIAL;
        (block == SCALE_X ? scale.x : scale.y) = known ? block_value(b[block], digits[block]) : 1.0f;
        alpha -= alpha_loss(b[block], digits[block]);
    }
    if (b[SCALE_X].enabled || b[SCALE_Y].enabled) {
        Transform2C scaling;
        scaling.set_scale(scale);
        transform = transform.multiply(scaling);
    }
    // The blocks' losses add up rather than multiply: two losses of 0.6 leave -0.2, and the copy
    // is reported as not visible. The other colour channels are left alone.
    color.a = alpha;
    return alpha > 0.0f;
}
