/*
 * Supplies the one-row field table of the dithering switch and registers it on construction.
 */
#include "engine/render/tsg_dither_state.h"

TsgDitherState::TsgDitherState() { RegisterFields(); }

std::span<const TsgValueField<TsgDitherState>> TsgDitherState::Fields()
{
    static const TsgValueField<TsgDitherState> FIELDS[] = {
        {&TsgDitherState::m_bEnabled, 1324, 1, "enabled ="},
    };
    return FIELDS;
}
