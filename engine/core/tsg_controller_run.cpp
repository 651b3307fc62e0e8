#include "engine/core/tsg_controller_run.h"

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"

void TsgRunControllers(TsgObject* pObject, float fTime, std::int32_t iMode)
{
    if (pObject == nullptr) {
        return;
    }
    for (TsgController* p : TsgLinksFrom(pObject->GetFirstController())) {
        if (iMode == TSG_ANY_CONTROLLER_MODE || p->GetMode() == iMode) {
            p->Update(fTime);
        }
    }
}
