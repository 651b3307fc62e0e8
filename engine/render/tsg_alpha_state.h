/*
 * Holds the settings of the alpha test as plain values and makes no graphics call itself. A
 * renderer reads them through the getters, and the static field table describes the same members
 * to the base class.
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgAlphaState, TsgRenderState);

// The alpha test: fragments pass when their alpha compares true with the
// reference.
class TsgAlphaState : public TsgValueState<TsgAlphaState, TsgRenderState::ALPHA> {
public:
    // The renderer uses these numbers as table indices, so they must keep their order.
    enum TestFunction : std::int32_t {
        NEVER = 0,
        LESS = 1,
        EQUAL = 2,
        LEQUAL = 3,
        GREATER = 4,
        NOTEQUAL = 5,
        GEQUAL = 6,
        ALWAYS = 7
    };
    // The highest string index in the field table is 5, hence six slots.
    static constexpr int STRING_COUNT = 6;

    TsgAlphaState();

    bool IsTestEnabled() const { return m_bTestEnabled; }
    void SetTestEnabled(bool bEnabled) { m_bTestEnabled = bEnabled; }
    std::int32_t GetTestFunction() const { return m_iTestFunction; }
    void SetTestFunction(std::int32_t iFunction) { m_iTestFunction = iFunction; }
    float GetReference() const { return m_fReference; }
    void SetReference(float fReference) { m_fReference = fReference; }

    static std::span<const TsgValueField<TsgAlphaState>> Fields();
    static TsgSmartPointer<TsgAlphaState> ms_spDefault;

private:
    bool m_bTestEnabled = false;
    // ALWAYS lets every fragment pass, so merely enabling the test rejects nothing.
    std::int32_t m_iTestFunction = ALWAYS;
    float m_fReference = 0.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgAlphaState)
