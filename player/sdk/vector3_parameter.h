/*
 * Describes the three-float kind to the shared template and adds the constructors and factories
 * that make such a parameter.
 */
#pragma once
#include "player/sdk/vec3f.h"
#include "player/sdk/vector_parameter.h"

struct Vector3KindC {
    using VecT = Vec3fC;
    static constexpr int TYPE = ParameterI::TYPE_VECTOR3;
    // Differs from the two-float kind's id, so load skips a value chunk written by the other kind.
    static constexpr uint32_t CHUNK_VALUE = 0x5000;
    // The template takes its component count from this list, so arrays given to get_range need
    // three floats.
    static constexpr float Vec3fC::*COMPONENTS[] = {&Vec3fC::x, &Vec3fC::y, &Vec3fC::z};
    static Vec3fC zero() { return Vec3fC(0.0f, 0.0f, 0.0f); }
    static void read_track(const AnimControllerC& track, int time, Vec3fC& out);
};

// Three-float vector parameter (kind 4).
class Vector3ParameterC : public VectorParameterC<Vector3KindC> {
public:
    Vector3ParameterC();
    explicit Vector3ParameterC(DocObjectI* source) : VectorParameterC(source) {}
    static Vector3ParameterC* create(ParamGroupI* parent, const char* name, const Vec3fC* value, int id,
                                     int style, bool animatable, const Vec3fC* min, const Vec3fC* max,
                                     float increment);

    Vector3ParameterC* create() override { return new Vector3ParameterC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new Vector3ParameterC(source); }
};
