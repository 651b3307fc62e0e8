#pragma once

#include "engine/animation/tsg_kiro_controller.h"
#include "engine/core/tsg_host_context.h"

// The build shared by the kinds that drive their field from an engine key
// track of their own: 1 when built (an empty list builds no track, and the
// old track goes either way), 0 without raw keys or host context. fill adds
// key i to the track; it runs only when inSync() holds.
template <class TrackT, class RawKeysT, class InSyncT, class FillT>
int TsgBuildKiroTrack(const TsgKiroController& kController, const RawKeysT* pRawKeys, TrackT*& pTrack,
                      InSyncT inSync, FillT fill)
{
    if (pRawKeys == nullptr || host_context_top() == nullptr) {
        return 0;
    }
    if (pTrack != nullptr) {
        pTrack->Release();
        pTrack = nullptr;
    }
    if (pRawKeys->GetCount() == 0) {
        return 1;
    }
    auto* pBuilt = new TrackT(kController.GetHostKeyFlags());
    const std::int32_t iOrtBefore = kController.GetOrtBefore();
    const std::int32_t iOrtAfter = kController.GetOrtAfter();
    if (iOrtBefore >= 0 && iOrtBefore <= 3) {
        pBuilt->SetOrtBefore(iOrtBefore);
    }
    if (iOrtAfter >= 0 && iOrtAfter <= 3) {
        pBuilt->SetOrtAfter(iOrtAfter);
    }
    if (inSync()) {
        for (int i = 0; i < pRawKeys->GetCount(); ++i) {
            fill(*pBuilt, i);
        }
        pBuilt->SortKeys();
        pBuilt->Prepare();
    }
    pTrack = pBuilt;
    return 1;
}
