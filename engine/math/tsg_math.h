#pragma once

#include <cfloat>

// Angle factors shared by every degree and radian conversion of the engine.
// They are constant expressions, so no static initialiser can read them
// before they exist.
namespace TsgMath {

// 4 * atan(1, 1) rounded to single precision.
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float HALF_PI = PI * 0.5f;
// 1/180 as a float, multiplied in single precision.
inline constexpr float DEG_TO_RAD = PI * 0.0055555557f;
inline constexpr float RAD_TO_DEG = 180.0f / PI;

// Arc cosine that answers 0 for x >= 1 and PI for x <= -1.
float ACos(float fValue);

} // namespace TsgMath
