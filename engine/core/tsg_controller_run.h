#pragma once

#include <cstdint>

class TsgObject;

// The one place that runs an object's controllers: each controller of its
// chain whose mode is iMode (every mode for ANY_MODE), in chain order, with
// the time of the pass that asks. The controllers of one mode run once per
// frame time: the object keeps the time each mode last ran at, and a mode
// asked again at that time (the object reached by a second holder: a light
// in two light nodes or states, a camera in two camera nodes, shader
// constants in two geometries) runs nothing. Any other time runs, an earlier
// one too, as the show seeks back.
constexpr std::int32_t TSG_ANY_CONTROLLER_MODE = -1;
void TsgRunControllers(TsgObject* pObject, float fTime, std::int32_t iMode = TSG_ANY_CONTROLLER_MODE);
