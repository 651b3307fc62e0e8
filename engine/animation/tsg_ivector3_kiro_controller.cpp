/*
 * Runs three per-axis parts that leave their results in this controller's own floats, then copies
 * the three into the vector field found on the target object. In the stream the floats follow the
 * base controller's data, so loading and saving must keep the same order.
 */
#include "engine/animation/tsg_ivector3_kiro_controller.h"

#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_vector3f.h"

bool TsgIVector3KiroController::Update(float fTime)
{
    if (!UpdateParts(fTime) || m_pObject == nullptr) {
        return false;
    }
    // Looked up again on each update; a target without such a field is left alone.
    if (TsgVector3f* pField = m_pObject->FindField<TsgVector3f>(m_uParamId); pField != nullptr) {
        *pField = {m_afValues[0], m_afValues[1], m_afValues[2]};
    }
    return false;
}

void TsgIVector3KiroController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgKiroController::Load(stream, pLink);
    LoadValues(stream);
}

void TsgIVector3KiroController::Save(TsgStream& stream) const
{
    TsgKiroController::Save(stream);
    SaveValues(stream);
}

TsgStringTreePtr TsgIVector3KiroController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgIVector3KiroController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgIVector3KiroController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgIVector3KiroController>.GetName(), GetName()));
    pTree->SetChild(0, TsgKiroController::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgIVector3KiroController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgIVector3KiroController>(pObject);
    // The qualified call keeps this class's level even when the object is of a derived type.
    return pController == nullptr ? nullptr : pController->TsgIVector3KiroController::BuildStringTree(bFull);
}
