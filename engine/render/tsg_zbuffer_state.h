/*
 * Declares the depth test settings as two flags and a compare function, with streaming, debug tree
 * and parameter registration left to the TsgValueState base, which works from the table in
 * Fields().
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgZBufferState, TsgRenderState);

// Depth test and depth writes.
class TsgZBufferState : public TsgValueState<TsgZBufferState, TsgRenderState::ZBUFFER> {
public:
    // The number is what gets streamed, and it also picks the printed name by position, so the
    // order here and in TSG_COMPARE_NAMES must agree.
    enum CompareFunction : std::int32_t {
        NEVER = 0,
        LESS = 1,
        EQUAL = 2,
        LEQUAL = 3,
        GREATER = 4,
        NOTEQUAL = 5,
        GEQUAL = 6,
        ALWAYS = 7
    };
    static constexpr int STRING_COUNT = 4;

    TsgZBufferState();

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bValue) { m_bEnabled = bValue; }
    bool IsWrite() const { return m_bWrite; }
    void SetWrite(bool bValue) { m_bWrite = bValue; }
    std::int32_t GetCompareFunction() const { return m_iCompareFunction; }
    void SetCompareFunction(std::int32_t iValue) { m_iCompareFunction = iValue; }

    static std::span<const TsgValueField<TsgZBufferState>> Fields();
    static TsgSmartPointer<TsgZBufferState> ms_spDefault;

private:
    // A new state has test and writes off, and its compare function lets every depth pass.
    bool m_bEnabled = false;
    bool m_bWrite = false;
    std::int32_t m_iCompareFunction = ALWAYS;
};

TSG_REGISTER_STREAM_CLASS(TsgZBufferState)
