/*
 * Logs the time passed to each Update call in order, and raises a flag owned by the test when the
 * controller is destroyed.
 */
#pragma once
// A concrete controller for the tests: it records the times it is run with.

#include <vector>

#include "engine/core/tsg_controller.h"

class TsgTestController;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestController>{&TsgTypeOf<TsgController>, "TsgTestController"};

class TsgTestController : public TsgController {
public:
    TsgTestController() = default;
    explicit TsgTestController(bool* pDeleted) : m_pDeleted(pDeleted) {}
    ~TsgTestController() override
    {
        // The flag is optional; when given, it must outlive the controller, since the destructor
        // writes through it.
        if (m_pDeleted != nullptr) {
            *m_pDeleted = true;
        }
    }
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestController>; }
    bool Update(float fTime) override
    {
        m_aTimes.push_back(fTime);
        return false;
    }

    std::vector<float> m_aTimes;
    bool* m_pDeleted = nullptr;
};

TSG_REGISTER_STREAM_CLASS(TsgTestController)
