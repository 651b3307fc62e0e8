/*
 * Describes the blending state's fields in one table of member pointers, numbers, labels and value
 * names. The constructor calls the inherited RegisterFields, and Fields hands out the table. The
 * name lists are indexed by the enum values of the header, so a new equation or factor needs its
 * name at the matching position.
 */
#include "engine/render/tsg_blending_state.h"

namespace {

constexpr const char* EQUATION_LIST[] = {"ADD", "SUBTRACT", "REVERSE SUBTRACT", "MIN", "MAX"};
// Position equals the Factor value: SRC_ALPHA is 6 and picks the seventh name. Both factor spans
// view this one array.
constexpr const char* FACTOR_LIST[] = {"ZERO",
                                       "ONE",
                                       "SRC_COLOR",
                                       "ONE_MINUS_SRC_COLOR",
                                       "DST_COLOR",
                                       "ONE_MINUS_DST_COLOR",
                                       "SRC_ALPHA",
                                       "ONE_MINUS_SRC_ALPHA",
                                       "DST_ALPHA",
                                       "ONE_MINUS_DST_ALPHA",
                                       "CONSTANT_COLOR",
                                       "ONE_MINUS_CONSTANT_COLOR",
                                       "CONSTANT_ALPHA",
                                       "ONE_MINUS_CONSTANT_ALPHA",
                                       "SRC_ALPHA_SATURATE"};
constexpr std::span<const char* const> EQUATION_NAMES{EQUATION_LIST};
constexpr std::span<const char* const> SRC_FACTOR_NAMES{FACTOR_LIST};
// SRC_ALPHA_SATURATE is a source factor only.
constexpr std::span<const char* const> DST_FACTOR_NAMES = SRC_FACTOR_NAMES.first(14);

}  // namespace

TsgBlendingState::TsgBlendingState() { RegisterFields(); }

std::span<const TsgValueField<TsgBlendingState>> TsgBlendingState::Fields()
{
    // Built on the first call, so it is ready even while other files' static objects, such as the
    // default states, are being constructed. It holds member pointers rather than addresses, so
    // one table serves any instance. Row order and the third number differ: dst func stands fourth
    // with 5, src alpha func fifth with 4.
    static const TsgValueField<TsgBlendingState> FIELDS[] = {
        {&TsgBlendingState::m_bEnabled, 1824, 1, "enabled ="},
        {&TsgBlendingState::m_iEquation, 1827, 2, "equation =", EQUATION_NAMES},
        {&TsgBlendingState::m_iSrcFactor, 1825, 3, "src func =", SRC_FACTOR_NAMES},
        {&TsgBlendingState::m_iDstFactor, 1826, 5, "dst func =", DST_FACTOR_NAMES},
        {&TsgBlendingState::m_iSrcAlphaFactor, 1829, 4, "src alpha func =", SRC_FACTOR_NAMES},
        {&TsgBlendingState::m_iDstAlphaFactor, 1830, 6, "dst alpha func =", DST_FACTOR_NAMES},
        {&TsgBlendingState::m_kConstantColor, 1828, 7, "color ="},
        {&TsgBlendingState::m_fConstantAlpha, 1831, 8, "alpha ="},
    };
    return FIELDS;
}
