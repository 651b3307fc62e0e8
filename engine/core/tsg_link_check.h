#pragma once

#include <cstddef>

#include "engine/core/tsg_object.h"

// The rule every call that links keeps (children, controller and effect
// chains, the multi-pass nodes' holds, IK lists, morph targets, shader
// slots): a counted link is refused when it would close a loop of counted
// links of any kind, or give a sole target (a link of a controller or
// effect chain; a child, whose one slot the parent it names decides,
// engine/scene/tsg_hierarchy_walk.h) a second holder; a refused call
// changes nothing. Both are
// read from the lists of held links every object keeps
// (engine/core/tsg_held_pointer.h), not from parent or owner fields, so
// every holder is seen: a child's second slot, a chain whose owner was
// cleared, the hidden holds of the multi-pass nodes.

// Whether pHolder holding pTarget would close a loop: pTarget is pHolder
// or reaches it through counted links. The walk goes up from the holder
// and down from the target by turns of one link each and stops when either
// side is done, so it takes at most twice the links above the holder (in a
// tree, its depth) or below the target, whichever is fewer, plus one.
// puLinksRead, when given, receives how many links the walk read: its cost.
bool TsgWouldCloseLoop(const TsgObject* pHolder, const TsgObject* pTarget, std::size_t* puLinksRead = nullptr);

// Whether a counted link of another object holds the object.
inline bool TsgIsHeld(const TsgObject* pObject) { return pObject->GetFirstHolderLink() != nullptr; }

// Whether pHolder may hold pTarget: none always; else no loop, and no other
// holder when the target is sole.
inline bool TsgMayHold(const TsgObject* pHolder, const TsgObject* pTarget, bool bSole)
{
    return pTarget == nullptr || (!(bSole && TsgIsHeld(pTarget)) && !TsgWouldCloseLoop(pHolder, pTarget));
}
