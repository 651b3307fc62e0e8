/*
 * Lists the culling fields in one table for the value-state base, which the constructor registers.
 */
#include "engine/render/tsg_cull_state.h"

namespace {

// Names are picked by enum value, so both lists must keep the order of FrontFace and CullFace.
constexpr const char* FRONT_FACE_LIST[] = {"CCW", "CW"};
constexpr const char* CULL_FACE_LIST[] = {"FRONT", "BACK"};
constexpr std::span<const char* const> FRONT_FACE_NAMES{FRONT_FACE_LIST};
constexpr std::span<const char* const> CULL_FACE_NAMES{CULL_FACE_LIST};

}  // namespace

TsgCullState::TsgCullState() { RegisterFields(); }

std::span<const TsgValueField<TsgCullState>> TsgCullState::Fields()
{
    static const TsgValueField<TsgCullState> FIELDS[] = {
        {&TsgCullState::m_bEnabled, 1274, 1, "enabled ="},
        {&TsgCullState::m_iFrontFace, 1275, 2, "front face =", FRONT_FACE_NAMES},
        {&TsgCullState::m_iCullFace, 1276, 3, "cull face =", CULL_FACE_NAMES},
    };
    return FIELDS;
}
