#pragma once

#include <cstdint>

class TsgObject;

// The one place that runs an object's controllers: each controller of its
// chain whose mode is iMode (every mode for ANY_MODE), in chain order, with
// the time of the pass that asks. The passes over the hierarchy enter each
// spatial once, so each runs once per pass.
constexpr std::int32_t TSG_ANY_CONTROLLER_MODE = -1;
void TsgRunControllers(TsgObject* pObject, float fTime, std::int32_t iMode = TSG_ANY_CONTROLLER_MODE);
