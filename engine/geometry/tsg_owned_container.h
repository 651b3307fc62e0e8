#pragma once

#include <type_traits>
#include <utility>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_smart_pointer.h"

// Data that several geometries share is read-only to each of them: a
// geometry about to rewrite a container that anything else holds takes a
// copy of its own first, once, and leaves the shared one as it was. The
// copy is drawn from memory until a scene's buffers are made again.
template <class Pointer>
void TsgOwnBeforeRewrite(Pointer& spContainer)
{
    using Container = std::remove_pointer_t<decltype(spContainer.Get())>;
    if (!spContainer || spContainer->GetLinkCount() <= 1) {
        return;
    }
    TsgSmartPointer<Container> spCopy = new Container;
    spCopy->GetArray() = std::as_const(*spContainer).GetArray();
    if (spContainer->GetBufferType() != TsgSmartDataContainer::BUFFER_NONE) {
        spCopy->SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
    }
    spContainer = spCopy;
}
