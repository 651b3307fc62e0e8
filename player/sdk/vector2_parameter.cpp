/*
 * Binds the shared vector parameter code to two-component tracks, both for reading a value and for
 * building a new parameter.
 */
#include "player/sdk/vector2_parameter.h"

#include "player/sdk/anim_controller.h"

void Vector2KindC::read_track(const AnimControllerC& track, int time, Vec2fC& out)
{
    track.get_vector2(&out, time);
}

// The track type has to match the get_vector2 call in read_track.
Vector2ParameterC::Vector2ParameterC() { m_pTrack = AnimControllerC::create(AnimControllerC::TYPE_VECTOR2); }

Vector2ParameterC* Vector2ParameterC::create(ParamGroupI* parent, const char* name, const Vec2fC* value,
                                             int id, int style, bool animatable, const Vec2fC* min,
                                             const Vec2fC* max, float increment)
{
    // The constructor supplies the track; init then fills the other fields.
    auto* param = new Vector2ParameterC();
    param->init(parent, name, value, id, style, animatable, min, max, increment);
    return param;
}
