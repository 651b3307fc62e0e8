/*
 * Supplies what the shared controller template needs to animate a colour: a start value,
 * conversions between curve floats, player colour and field, and the creation of the player's
 * parameter. Alpha lives only on the player's side, starting at 1 and not reaching the field.
 */
#pragma once

#include "engine/animation/tsg_kiro_multi_controller.h"
#include "engine/math/tsg_color_rgb.h"
#include "player/sdk/color.h"
#include "player/sdk/color_parameter.h"

struct TsgColorRGBKiroTraits {
    using Field = TsgColorRGB;
    using Value = ColorC;
    using Param = ColorParameterC;
    static constexpr TsgKiroValueShape SHAPE = TsgKiroValueShape::Color;
    static constexpr int PARAM_TYPE = ParameterI::TYPE_COLOR;
    static ColorC Start() { return ColorC(0.0f, 0.0f, 0.0f, 1.0f); }
    static void FromCurve(const float* af, ColorC& c)
    {
        // Only three floats are read; the alpha already in c stays.
        c.r = af[0];
        c.g = af[1];
        c.b = af[2];
    }
    static ColorC FromField(const TsgColorRGB& field) { return ColorC(field.r, field.g, field.b, 1.0f); }
    static ColorParameterC* MakeHostParam(const char* sName)
    {
        const ColorC start = Start();
        return ColorParameterC::create(nullptr, sName, &start, 0, 16, true);
    }
    // Applied on writing to the field, so c itself may lie outside the range: 1.2 is stored as 1
    // and -0.1 as 0.
    static float Clamp(float f) { return f > 1.0f ? 1.0f : f < 0.0f ? 0.0f : f; }
    static void Write(const ColorC& c, TsgColorRGB& field)
    {
        field.r = Clamp(c.r);
        field.g = Clamp(c.g);
        field.b = Clamp(c.b);
    }
};

TSG_TYPE_RECORD(TsgColorRGBKiroController, TsgKiroController);

// Drives a colour field (r, g, b, each clamped to [0, 1]) from the player's
// colour track.
class TsgColorRGBKiroController : public TsgKiroMultiController<TsgColorRGBKiroController, TsgColorRGBKiroTraits> {
};

TSG_REGISTER_STREAM_CLASS(TsgColorRGBKiroController)
