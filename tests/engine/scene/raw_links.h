#pragma once
// Links made past the calls that link, as a subclass writing its fields
// can make them: the loops those calls refuse, for the tests of what the
// walks and the load do with them.

#include <cstdint>
#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/scene/tsg_node.h"

namespace raw_links {

struct ControllerFields : TsgController {
    static constexpr auto NEXT = &ControllerFields::m_spNext;
};
struct EffectFields : TsgEffectState {
    static constexpr auto NEXT = &EffectFields::m_spNext;
};
struct NodeFields : TsgNode {
    static constexpr auto CHILDREN = &NodeFields::m_aspChildren;
    static constexpr auto USED = &NodeFields::m_iUsed;
    static void Parent(TsgSpatial* pChild, TsgNode* pNode) { SetParentOf(pChild, pNode); }
};

inline void setNext(TsgController* pLink, TsgController* pNext) { pLink->*ControllerFields::NEXT = pNext; }
inline void setNext(TsgEffectState* pLink, TsgEffectState* pNext) { pLink->*EffectFields::NEXT = pNext; }

// The node's first empty slot (or a new one) holds the child, which
// names the node, as an attach would do; the slot's index.
inline std::int32_t addChild(TsgNode* pNode, TsgSpatial* pChild)
{
    auto& aspChildren = pNode->*NodeFields::CHILDREN;
    std::size_t uSlot = 0;
    while (uSlot < aspChildren.size() && aspChildren[uSlot]) {
        ++uSlot;
    }
    if (uSlot == aspChildren.size()) {
        aspChildren.emplace_back(pNode);
    }
    aspChildren[uSlot] = pChild;
    ++(pNode->*NodeFields::USED);
    NodeFields::Parent(pChild, pNode);
    return static_cast<std::int32_t>(uSlot);
}

// The slot (the array grown to hold it) takes the child, which names the
// node, as a SetChild would do for a child listed nowhere.
inline void setChild(TsgNode* pNode, std::int32_t iSlot, TsgSpatial* pChild)
{
    auto& aspChildren = pNode->*NodeFields::CHILDREN;
    while (aspChildren.size() <= static_cast<std::size_t>(iSlot)) {
        aspChildren.emplace_back(pNode);
    }
    if (!aspChildren[static_cast<std::size_t>(iSlot)]) {
        ++(pNode->*NodeFields::USED);
    }
    aspChildren[static_cast<std::size_t>(iSlot)] = pChild;
    NodeFields::Parent(pChild, pNode);
}

}  // namespace raw_links
