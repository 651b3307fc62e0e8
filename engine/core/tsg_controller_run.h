#pragma once

#include <cstdint>

class TsgObject;

// The one place that runs an object's controllers: each controller of its
// chain whose mode is iMode (every mode for ANY_MODE), in chain order, with
// the time of the pass that asks.
//
// Each controller runs once per pass: the passes over the hierarchy open a
// TsgControllerPass, and a controller that ran in the open pass is not run
// again in it, whichever holder asks (a light in two light nodes or light
// states, shader constants of two geometries, a render state on two
// spatials). The next pass runs it again, at a new time or the same one:
// every frame re-runs the controllers, as a paused show must still show
// what an edit of a track changed. Outside a pass every call runs.
constexpr std::int32_t TSG_ANY_CONTROLLER_MODE = -1;
void TsgRunControllers(TsgObject* pObject, float fTime, std::int32_t iMode = TSG_ANY_CONTROLLER_MODE);

// A pass while it lives; one opened inside another is part of the outer one.
class TsgControllerPass {
public:
    TsgControllerPass();
    ~TsgControllerPass();
    TsgControllerPass(const TsgControllerPass&) = delete;
    TsgControllerPass& operator=(const TsgControllerPass&) = delete;
};
