/*
 * Supplies the depth state's field table to the shared value state, which derives the record,
 * debug lines and parameter registration from it.
 */
#include "engine/render/tsg_zbuffer_state.h"

#include "engine/render/tsg_state_names.h"

TsgZBufferState::TsgZBufferState() { RegisterFields(); }

std::span<const TsgValueField<TsgZBufferState>> TsgZBufferState::Fields()
{
    // Row order fixes the record: 1 + 1 + 4 = 6 bytes.
    static const TsgValueField<TsgZBufferState> FIELDS[] = {
        {&TsgZBufferState::m_bEnabled, 1624, 1, "enabled ="},
        {&TsgZBufferState::m_bWrite, 1625, 2, "write ="},
        {&TsgZBufferState::m_iCompareFunction, 1626, 3, "compare func =", TSG_COMPARE_NAMES},
    };
    return FIELDS;
}
