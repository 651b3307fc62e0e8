/*
 * Fits the shared multi-controller template to a field of two floats. The traits struct names the
 * field, value and parameter types and holds the conversions between them, so the controller class
 * itself needs no code.
 */
#pragma once

#include "engine/animation/tsg_kiro_multi_controller.h"
#include "engine/math/tsg_vector2f.h"
#include "player/sdk/vec2f.h"
#include "player/sdk/vector2_parameter.h"

struct TsgVector2KiroTraits {
    using Field = TsgVector2f;
    using Value = Vec2fC;
    using Param = Vector2ParameterC;
    static constexpr TsgKiroValueShape SHAPE = TsgKiroValueShape::Vector2;
    static constexpr int PARAM_TYPE = ParameterI::TYPE_VECTOR2;
    static Vec2fC Start() { return Vec2fC(0.0f, 0.0f); }
    // Reads af[0] and af[1], so af must point to at least two floats; {3, 4} gives x = 3 and y =
    // 4.
    static void FromCurve(const float* af, Vec2fC& v)
    {
        v.x = af[0];
        v.y = af[1];
    }
    static Vec2fC FromField(const TsgVector2f& field) { return Vec2fC(field.x, field.y); }
    static Vector2ParameterC* MakeHostParam(const char* sName)
    {
        const Vec2fC zero(0.0f, 0.0f);
        return Vector2ParameterC::create(nullptr, sName, &zero, 0, 1, true, &zero, &zero, 0.1f);
    }
    static void Write(const Vec2fC& v, TsgVector2f& field)
    {
        field.x = v.x;
        field.y = v.y;
    }
};

TSG_TYPE_RECORD(TsgVector2KiroController, TsgKiroController);

// Drives a field of two floats from the player's two-vector track.
class TsgVector2KiroController : public TsgKiroMultiController<TsgVector2KiroController, TsgVector2KiroTraits> {
};

TSG_REGISTER_STREAM_CLASS(TsgVector2KiroController)
