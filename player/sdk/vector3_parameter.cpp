/*
 * Binds the shared vector parameter code to three-component tracks, both for reading a value and
 * for building a new parameter.
 */
#include "player/sdk/vector3_parameter.h"

#include "player/sdk/anim_controller.h"

void Vector3KindC::read_track(const AnimControllerC& track, int time, Vec3fC& out)
{
    track.get_vector3(&out, time);
}

// The track type has to match the get_vector3 call in read_track.
Vector3ParameterC::Vector3ParameterC() { m_pTrack = AnimControllerC::create(AnimControllerC::TYPE_VECTOR3); }

Vector3ParameterC* Vector3ParameterC::create(ParamGroupI* parent, const char* name, const Vec3fC* value,
                                             int id, int style, bool animatable, const Vec3fC* min,
                                             const Vec3fC* max, float increment)
{
    // The constructor supplies the track; init then fills the other fields.
    auto* param = new Vector3ParameterC();
    param->init(parent, name, value, id, style, animatable, min, max, increment);
    return param;
}
