/*
 * Describes the two-float kind to the shared template and adds the constructors and factories that
 * make such a parameter.
 */
#pragma once
#include "player/sdk/vec2f.h"
#include "player/sdk/vector_parameter.h"

struct Vector2KindC {
    using VecT = Vec2fC;
    static constexpr int TYPE = ParameterI::TYPE_VECTOR2;
    // Written by save and matched by load, so a changed id makes load skip values saved before.
    static constexpr uint32_t CHUNK_VALUE = 0x4000;
    // This order fixes the saved floats, the entries get_range fills and those set_value hands to
    // the track.
    static constexpr float Vec2fC::*COMPONENTS[] = {&Vec2fC::x, &Vec2fC::y};
    static Vec2fC zero() { return Vec2fC(0.0f, 0.0f); }
    static void read_track(const AnimControllerC& track, int time, Vec2fC& out);
};

// Two-float vector parameter (kind 3).
class Vector2ParameterC : public VectorParameterC<Vector2KindC> {
public:
    Vector2ParameterC();
    explicit Vector2ParameterC(DocObjectI* source) : VectorParameterC(source) {}
    static Vector2ParameterC* create(ParamGroupI* parent, const char* name, const Vec2fC* value, int id,
                                     int style, bool animatable, const Vec2fC* min, const Vec2fC* max,
                                     float increment);

    Vector2ParameterC* create() override { return new Vector2ParameterC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new Vector2ParameterC(source); }
};
