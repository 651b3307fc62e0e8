/*
 * Gives the value-state base a one-entry table that describes the shade mode.
 */
#include "engine/render/tsg_shade_state.h"

namespace {

// Ordered as Mode: FLAT is 0, SMOOTH is 1.
constexpr const char* MODE_LIST[] = {"FLAT", "SMOOTH"};
constexpr std::span<const char* const> MODE_NAMES{MODE_LIST};

}  // namespace

TsgShadeState::TsgShadeState() { RegisterFields(); }

std::span<const TsgValueField<TsgShadeState>> TsgShadeState::Fields()
{
    static const TsgValueField<TsgShadeState> FIELDS[] = {
        {&TsgShadeState::m_iMode, 1474, 1, "mode =", MODE_NAMES},
    };
    return FIELDS;
}
