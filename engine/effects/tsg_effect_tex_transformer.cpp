/*
 * Turns the effect's animated translation, rotations and scale into one texture matrix and passes
 * it to the renderer with two bit masks that say which texture units get it and which lose their
 * texturing. Matrix and masks are worked out afresh at each draw, so a changed parameter takes
 * effect at the next one. Only the unit count is kept between draws: Prepare clears it, and
 * drawEffect asks the renderer again when it is out of range.
 */
#include "engine/effects/tsg_effect_tex_transformer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/tsg_renderer.h"

namespace {

using Matrix = std::array<float, 16>;

constexpr Matrix IDENTITY_MATRIX = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// a * b, both column-major.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    // With column vectors the product applies b first and a second; the orders in ComputeMatrix
    // rest on this.
    Matrix r{};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float f = 0.0f;
            for (int k = 0; k < 4; ++k) {
                f += a[static_cast<std::size_t>(k * 4 + row)] * b[static_cast<std::size_t>(c * 4 + k)];
            }
            r[static_cast<std::size_t>(c * 4 + row)] = f;
        }
    }
    return r;
}

Matrix translation(float x, float y, float z)
{
    Matrix m = IDENTITY_MATRIX;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix scaling(float x, float y, float z)
{
    Matrix m = IDENTITY_MATRIX;
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

// As glRotatef about a coordinate axis.
Matrix rotation(float fDegrees, int iAxis)
{
    const double dRadians = static_cast<double>(fDegrees) * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(dRadians));
    const float s = static_cast<float>(std::sin(dRadians));
    Matrix m = IDENTITY_MATRIX;
    // The two axes after iAxis, taken cyclically, span the plane of the turn. Axis 1 gives a = 2
    // and b = 0, so s lands in m[8] and -s in m[2].
    const int a = (iAxis + 1) % 3;
    const int b = (iAxis + 2) % 3;
    m[static_cast<std::size_t>(a * 4 + a)] = c;
    m[static_cast<std::size_t>(b * 4 + b)] = c;
    m[static_cast<std::size_t>(a * 4 + b)] = s;
    m[static_cast<std::size_t>(b * 4 + a)] = -s;
    return m;
}

}  // namespace

TsgEffectTexTransformer::TsgEffectTexTransformer() { RegisterFields(); }

TsgEffectTexTransformer::~TsgEffectTexTransformer() = default;

std::span<const TsgEffectField<TsgEffectTexTransformer>> TsgEffectTexTransformer::Fields()
{
    using S = TsgEffectTexTransformer;
    // The nine floats have consecutive IDs and are declared in this same order, so RegisterFields
    // gives 10243 a run of nine floats and 10246 one of six. Reordering members or rows would
    // change what a vector track writes.
    static const TsgEffectField<S> FIELDS[] = {
        {&S::m_iOrder, 10240, false},       {&S::m_iTransformedUnit, 10241, false},
        {&S::m_iTexturedUnit, 10242, false}, {&S::m_fTranslateX, 10243, false},
        {&S::m_fTranslateY, 10244, false},  {&S::m_fTranslateZ, 10245, false},
        {&S::m_fRotateX, 10246, false},     {&S::m_fRotateY, 10247, false},
        {&S::m_fRotateZ, 10248, false},     {&S::m_fScaleX, 10249, false},
        {&S::m_fScaleY, 10250, false},      {&S::m_fScaleZ, 10251, false},
    };
    return FIELDS;
}

std::array<float, 16> TsgEffectTexTransformer::ComputeMatrix() const
{
    const Matrix T = translation(m_fTranslateX, m_fTranslateY, m_fTranslateZ);
    const Matrix R = multiply(multiply(rotation(m_fRotateX, 0), rotation(m_fRotateY, 1)), rotation(m_fRotateZ, 2));
    const Matrix S = scaling(m_fScaleX, m_fScaleY, m_fScaleZ);
    // The rightmost factor reaches the coordinate first. Without rotation, a translation of 1 and
    // a scale of 2 take x = 0.5 to 2 in order 0 (scale, then move) but to 3 in order 5. An order
    // outside 0 to 5 ignores the parameters.
    switch (m_iOrder) {
    case 0: return multiply(multiply(T, R), S);
    case 1: return multiply(multiply(R, T), S);
    case 2: return multiply(multiply(T, S), R);
    case 3: return multiply(multiply(R, S), T);
    case 4: return multiply(multiply(S, T), R);
    case 5: return multiply(multiply(S, R), T);
    default: return IDENTITY_MATRIX;
    }
}

std::int32_t TsgEffectTexTransformer::QueryUnitCount(const TsgRenderer& renderer)
{
    return std::clamp<std::int32_t>(renderer.QueryFixedTextureUnits(), 1, MAX_UNITS);
}

bool TsgEffectTexTransformer::Prepare()
{
    // The renderer that draws is known at the draw only: it asks again.
    m_iUnitCount = 0;
    return true;
}

bool TsgEffectTexTransformer::drawEffect(TsgRenderer* pRenderer)
{
    if (pRenderer == nullptr) {
        return true;
    }
    // Playback never runs the prepare pass: the first draw asks.
    if (m_iUnitCount < 1 || m_iUnitCount > MAX_UNITS) {
        m_iUnitCount = QueryUnitCount(*pRenderer);
    }
    std::uint32_t uTransformed = 0, uUntextured = 0;
    for (std::int32_t i = 0; i < m_iUnitCount; ++i) {
        // Unit numbers in the fields count from 1, with 0 as the special value. With four units, a
        // transformed unit of 2 gives the mask 0010 and a textured unit of 1 gives 1110.
        uTransformed |= TransformsUnit(i) ? 1u << i : 0u;
        uUntextured |= DisablesUnit(i) ? 1u << i : 0u;
    }
    const Matrix M = ComputeMatrix();
    pRenderer->DrawTextureTransformedMesh(GetTargetObject(), M.data(), m_iUnitCount, uTransformed, uUntextured);
    return true;
}
