/*
 * Turns three animated angles into one rotation and writes it to a quaternion field of the
 * controlled object. Update lets UpdateParts refresh the angles, ComposeRotation multiplies the
 * three single-axis matrices in the order m_uOrdering selects, and the field takes the product. In
 * the stream the ordering byte stands between the base record and the angle values.
 */
#include "engine/animation/tsg_euler_kiro_controller.h"

#include <cmath>

#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_quaternionf.h"

namespace {

// Axis indices (0 X, 1 Y, 2 Z) in the order their rotations apply.
constexpr std::uint8_t ORDERS[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

TsgMatrix3f axisRotation(std::uint8_t uAxis, float fAngle)
{
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    // Elements are listed row by row for column vectors: a quarter turn about Z (c = 0, s = 1)
    // takes X to Y.
    switch (uAxis) {
    case 0:
        return {1, 0, 0, 0, c, -s, 0, s, c};
    case 1:
        return {c, 0, s, 0, 1, 0, -s, 0, c};
    default:
        return {c, -s, 0, s, c, 0, 0, 0, 1};
    }
}

}  // namespace

TsgMatrix3f TsgEulerKiroController::ComposeRotation(std::uint8_t uOrdering, const float afAngles[3])
{
    const std::uint8_t* aAxes = ORDERS[uOrdering < ORDERING_COUNT ? uOrdering : 0];
    TsgMatrix3f m = TsgMatrix3f::Identity();
    for (int i = 0; i < 3; ++i) {
        // Multiplying from the left lets the earlier axis act first: ordering 1 gives Y * Z * X.
        // Angles are picked by axis and not by position, so afAngles[2] is the Z angle in every
        // ordering.
        m = axisRotation(aAxes[i], afAngles[aAxes[i]]) * m;
    }
    return m;
}

bool TsgEulerKiroController::Update(float fTime)
{
    if (!UpdateParts(fTime) || m_pObject == nullptr) {
        return false;
    }
    // The id alone is not enough: without a quaternion field under it, nothing is written.
    if (TsgQuaternionf* pField = m_pObject->FindField<TsgQuaternionf>(m_uParamId); pField != nullptr) {
        pField->FromRotationMatrix(ComposeRotation(m_uOrdering, m_afValues));
    }
    return false;
}

void TsgEulerKiroController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgKiroController::Load(stream, pLink);
    m_uOrdering = stream.ReadU8();
    LoadValues(stream);
    // Tested after the values are read, so a bad ordering still consumes the whole record.
    if (m_uOrdering >= ORDERING_COUNT) {
        stream.SetError();
    }
}

void TsgEulerKiroController::Save(TsgStream& stream) const
{
    TsgKiroController::Save(stream);
    stream.WriteU8(m_uOrdering);
    SaveValues(stream);
}

TsgStringTreePtr TsgEulerKiroController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgEulerKiroController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgEulerKiroController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgEulerKiroController>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatUInt(m_uOrdering, "ordering ="));
    pTree->SetChild(0, TsgKiroController::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgEulerKiroController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgEulerKiroController>(pObject);
    return pController == nullptr ? nullptr : pController->TsgEulerKiroController::BuildStringTree(bFull);
}
