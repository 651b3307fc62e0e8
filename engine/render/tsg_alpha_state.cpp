/*
 * Describes the three alpha test fields in one table, each with its member, numbers and label, and
 * registers them on construction.
 */
#include "engine/render/tsg_alpha_state.h"

#include "engine/render/tsg_state_names.h"

TsgAlphaState::TsgAlphaState() { RegisterFields(); }

std::span<const TsgValueField<TsgAlphaState>> TsgAlphaState::Fields()
{
    // Strings 2 and 3 stay empty.
    static const TsgValueField<TsgAlphaState> FIELDS[] = {
        {&TsgAlphaState::m_bTestEnabled, 1177, 1, "test ="},
        {&TsgAlphaState::m_iTestFunction, 1178, 4, "test func =", TSG_COMPARE_NAMES},
        {&TsgAlphaState::m_fReference, 1179, 5, "test ref ="},
    };
    // The table is static, so the span outlives the call.
    return FIELDS;
}
