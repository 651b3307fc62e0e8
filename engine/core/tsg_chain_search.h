#pragma once
#include <vector>

#include "engine/core/tsg_object.h"

// Name searches through a link of a chain (controllers, effect states): the
// link itself, then the object it acts on, then the next link. The flag marks
// the link while it is searched, so a target that holds the chain again ends
// the search instead of recursing without bound.
class TsgChainSearch {
public:
    static TsgObject* Find(TsgObject* pLink, bool& bSearching, TsgObject* pTarget, TsgObject* pNext,
                           const char* sName)
    {
        if (TsgObject* pFound = pLink->TsgObject::FindByName(sName)) {
            return pFound;
        }
        if (bSearching) {
            return nullptr;
        }
        Guard guard(bSearching);
        if (pTarget != nullptr) {
            if (TsgObject* pFound = pTarget->FindByName(sName)) {
                return pFound;
            }
        }
        return pNext != nullptr ? pNext->FindByName(sName) : nullptr;
    }

    static void Collect(TsgObject* pLink, bool& bSearching, TsgObject* pTarget, TsgObject* pNext,
                        const char* sName, std::vector<TsgObject*>& aFound)
    {
        if (bSearching) {
            return;
        }
        Guard guard(bSearching);
        pLink->TsgObject::CollectByName(sName, aFound);
        if (pTarget != nullptr) {
            pTarget->CollectByName(sName, aFound);
        }
        if (pNext != nullptr) {
            pNext->CollectByName(sName, aFound);
        }
    }

private:
    class Guard {
    public:
        explicit Guard(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
        ~Guard() { m_bFlag = false; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        bool& m_bFlag;
    };
};
