/*
 * Numbers each outermost pass per thread and stamps a controller with the open number before
 * updating it, so a second request within that pass skips it.
 */
#include "engine/core/tsg_controller_run.h"

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"

namespace {

thread_local std::uint64_t t_uLastPass = 0;
thread_local std::uint64_t t_uOpenPass = 0;  // none while 0
thread_local int t_iOpen = 0;

}  // namespace

TsgControllerPass::TsgControllerPass()
{
    if (t_iOpen++ == 0) {
        t_uOpenPass = ++t_uLastPass;
    }
}

TsgControllerPass::~TsgControllerPass()
{
    if (--t_iOpen == 0) {
        t_uOpenPass = 0;
    }
}

void TsgRunControllers(TsgObject* pObject, float fTime, std::int32_t iMode)
{
    if (pObject == nullptr) {
        return;
    }
    for (TsgController* p : TsgControllerChain::Visits(pObject->GetFirstController())) {
        if (iMode != TSG_ANY_CONTROLLER_MODE && p->GetMode() != iMode) {
            continue;
        }
        // The stamp goes on before Update, so a request for the same controller made from inside
        // its own Update is skipped too.
        if (t_uOpenPass != 0) {
            if (p->GetLastPass() == t_uOpenPass) {
                continue;
            }
            p->SetLastPass(t_uOpenPass);
        }
        p->Update(fTime);
    }
}
