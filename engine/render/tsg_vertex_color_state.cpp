/*
 * Supplies the field table from which the shared value state loads, saves, prints and registers
 * the vertex colour settings.
 */
#include "engine/render/tsg_vertex_color_state.h"

namespace {

// The stored value is the index, so the order must follow the Mode enumeration: 4 prints
// AMBIENT_AND_DIFFUSE.
constexpr const char* MODE_LIST[] = {"EMISSION", "AMBIENT", "DIFFUSE", "SPECULAR", "AMBIENT_AND_DIFFUSE"};
constexpr const char* FACE_LIST[] = {"FRONT", "BACK", "FRONT_AND_BACK"};
constexpr std::span<const char* const> MODE_NAMES{MODE_LIST};
constexpr std::span<const char* const> FACE_NAMES{FACE_LIST};

}  // namespace

TsgVertexColorState::TsgVertexColorState() { RegisterFields(); }

std::span<const TsgValueField<TsgVertexColorState>> TsgVertexColorState::Fields()
{
    // Row order fixes the record: 1 + 4 + 4 = 9 bytes.
    static const TsgValueField<TsgVertexColorState> FIELDS[] = {
        {&TsgVertexColorState::m_bEnabled, 1526, 1, "enabled ="},
        {&TsgVertexColorState::m_iMode, 1524, 2, "mode =", MODE_NAMES},
        {&TsgVertexColorState::m_iFace, 1525, 3, "face =", FACE_NAMES},
    };
    return FIELDS;
}
