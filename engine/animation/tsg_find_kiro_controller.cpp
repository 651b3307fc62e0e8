/*
 * Walks an object's controller chain and returns the first TsgKiroController with the given
 * parameter id, or null when the object is null or none matches.
 */
#include "engine/animation/tsg_kiro_controller.h"
#include "engine/core/tsg_chain_walk.h"

TsgKiroController* TsgFindKiroController(const TsgObject* pObject, std::uint32_t uParamId)
{
    if (pObject == nullptr) {
        return nullptr;
    }
    for (TsgController* p : TsgLinksFrom(pObject->GetFirstController())) {
        auto* pKiro = TsgObject::CastTo<TsgKiroController>(p);
        if (pKiro != nullptr && pKiro->GetParamId() == uParamId) {
            return pKiro;
        }
    }
    return nullptr;
}
