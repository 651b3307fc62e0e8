/*
 * Fits the shared multi-controller template to a field of three floats. The traits struct carries
 * the type names, the shape and parameter type constants, and the component-wise copies from curve
 * floats to value and from value to field; the controller class adds nothing to what it inherits.
 */
#pragma once

#include "engine/animation/tsg_kiro_multi_controller.h"
#include "engine/math/tsg_vector3f.h"
#include "player/sdk/vec3f.h"
#include "player/sdk/vector3_parameter.h"

struct TsgVector3KiroTraits {
    using Field = TsgVector3f;
    using Value = Vec3fC;
    using Param = Vector3ParameterC;
    static constexpr TsgKiroValueShape SHAPE = TsgKiroValueShape::Vector3;
    static constexpr int PARAM_TYPE = ParameterI::TYPE_VECTOR3;
    static Vec3fC Start() { return Vec3fC(0.0f, 0.0f, 0.0f); }
    // The order is x, y, z, so af must point to at least three floats; {1, 2, 3} gives z = 3.
    static void FromCurve(const float* af, Vec3fC& v)
    {
        v.x = af[0];
        v.y = af[1];
        v.z = af[2];
    }
    static Vec3fC FromField(const TsgVector3f& field) { return Vec3fC(field.x, field.y, field.z); }
    static Vector3ParameterC* MakeHostParam(const char* sName)
    {
        const Vec3fC zero(0.0f, 0.0f, 0.0f);
        return Vector3ParameterC::create(nullptr, sName, &zero, 0, 1, true, &zero, &zero, 0.1f);
    }
    static void Write(const Vec3fC& v, TsgVector3f& field)
    {
        field.x = v.x;
        field.y = v.y;
        field.z = v.z;
    }
};

TSG_TYPE_RECORD(TsgVector3KiroController, TsgKiroController);

// Drives a field of three floats from the player's three-vector track.
class TsgVector3KiroController : public TsgKiroMultiController<TsgVector3KiroController, TsgVector3KiroTraits> {
};

TSG_REGISTER_STREAM_CLASS(TsgVector3KiroController)
