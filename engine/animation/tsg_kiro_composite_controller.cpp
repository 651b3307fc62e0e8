/*
 * Tests an object against both composite types here, so the template header needs neither derived
 * controller's header.
 */
#include "engine/animation/tsg_kiro_composite_controller.h"

#include "engine/animation/tsg_euler_kiro_controller.h"
#include "engine/animation/tsg_ivector3_kiro_controller.h"

bool TsgIsKiroComposite(const TsgObject* pObject)
{
    return TsgObject::IsDerived(pObject, &TsgTypeOf<TsgIVector3KiroController>) ||
           TsgObject::IsDerived(pObject, &TsgTypeOf<TsgEulerKiroController>);
}
