#include "engine/core/tsg_controller_run.h"

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"

namespace {

// PREPROCESS, TRANSFORM, POSTPROCESS, and every other mode a stream holds.
int modeSlot(std::int32_t iMode) { return iMode >= 0 && iMode < 3 ? iMode : 3; }

}  // namespace

void TsgRunControllers(TsgObject* pObject, float fTime, std::int32_t iMode)
{
    if (pObject == nullptr) {
        return;
    }
    TsgObject::ControllerRunTimes& times = pObject->GetControllerRunTimes();
    const std::uint8_t uAsked = iMode == TSG_ANY_CONTROLLER_MODE ? 0xF : static_cast<std::uint8_t>(1u << modeSlot(iMode));
    std::uint8_t uDue = 0;
    for (int i = 0; i < 4; ++i) {
        const auto uBit = static_cast<std::uint8_t>(1u << i);
        if ((uAsked & uBit) != 0 && ((times.uRan & uBit) == 0 || times.afTime[i] != fTime)) {
            uDue |= uBit;
            times.afTime[i] = fTime;
        }
    }
    times.uRan |= uDue;
    if (uDue == 0) {
        return;
    }
    for (TsgController* p : TsgLinksFrom(pObject->GetFirstController())) {
        if ((uDue & (1u << modeSlot(p->GetMode()))) != 0) {
            p->Update(fTime);
        }
    }
}
