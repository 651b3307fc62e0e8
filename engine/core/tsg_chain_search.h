#pragma once
#include <vector>

class TsgObject;

// The name searches that start at a link of a chain (a controller, an effect
// state): the link itself, then what it acts on, then on along the chain. A
// target that is itself a link (a controller of a controller or of an effect)
// is searched the same way, in the same loop, so nothing recurses once per
// link. Each object is searched once: a chain's links share their target,
// which is searched for the first, and a target whose search leads back to a
// link met already ends there. Objects of other kinds search what they hold
// by their own FindByName and CollectByName, which reach no chain link.
TsgObject* TsgChainFindByName(TsgObject* pFirst, const char* sName);
void TsgChainCollectByName(TsgObject* pFirst, const char* sName, std::vector<TsgObject*>& aFound);

// What a link of a chain acts on and its next link; each link kind says
// through TsgObject::ReadChainLink.
struct TsgChainLinkParts {
    TsgObject* pTarget = nullptr;
    TsgObject* pNext = nullptr;
};
