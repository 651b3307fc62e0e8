/*
 * Supplies the one-row table that gives the wireframe state its 1-byte record, debug line and
 * registered parameter.
 */
#include "engine/render/tsg_wireframe_state.h"

TsgWireframeState::TsgWireframeState() { RegisterFields(); }

std::span<const TsgValueField<TsgWireframeState>> TsgWireframeState::Fields()
{
    static const TsgValueField<TsgWireframeState> FIELDS[] = {
        {&TsgWireframeState::m_bEnabled, 1574, 1, "enabled ="},
    };
    return FIELDS;
}
