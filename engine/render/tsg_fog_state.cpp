/*
 * Describes the fog state's members as a table that pairs each one with two numbers and a text
 * label; the two enumerated members also carry a list of value names.
 */
#include "engine/render/tsg_fog_state.h"

namespace {

// Kept in DensityFunction order: entry 2 is EXPSQR, whose value is 2.
constexpr const char* DENSITY_LIST[] = {"LINEAR", "EXP", "EXPSQR"};
constexpr const char* APPLY_LIST[] = {"VERTEX", "PIXEL"};
constexpr std::span<const char* const> DENSITY_NAMES{DENSITY_LIST};
constexpr std::span<const char* const> APPLY_NAMES{APPLY_LIST};

}  // namespace

TsgFogState::TsgFogState() { RegisterFields(); }

std::span<const TsgValueField<TsgFogState>> TsgFogState::Fields()
{
    // Static, because the returned span only refers to the array.
    static const TsgValueField<TsgFogState> FIELDS[] = {
        {&TsgFogState::m_bEnabled, 1374, 1, "enabled ="},
        {&TsgFogState::m_fStart, 1375, 2, "start ="},
        {&TsgFogState::m_fEnd, 1376, 3, "end ="},
        {&TsgFogState::m_fDensity, 1377, 4, "density ="},
        {&TsgFogState::m_kColor, 1378, 5, "color ="},
        {&TsgFogState::m_iDensityFunction, 1379, 6, "density func =", DENSITY_NAMES},
        {&TsgFogState::m_iApplyFunction, 1380, 7, "apply func =", APPLY_NAMES},
    };
    return FIELDS;
}
