#pragma once
#include <utility>
#include <vector>

#include "engine/core/tsg_object.h"

// Name searches along a chain (controllers, effect states) from one link:
// each link itself, then the object it acts on, then on to the next link, in
// a loop, so a chain of any length takes no stack. Each link searched stays
// marked until the search ends, so a target that holds the chain again ends
// the search there instead of going round without end.
//
// Link has GetNext(); parts(link) gives the link's mark and its target.
class TsgChainSearch {
public:
    template <class Link, class PartsT>
    static TsgObject* Find(Link* pFirst, PartsT parts, const char* sName)
    {
        Marks marks;
        for (Link* p = pFirst; p != nullptr; p = p->GetNext()) {
            if (TsgObject* pFound = p->TsgObject::FindByName(sName)) {
                return pFound;
            }
            auto [pbMark, pTarget] = parts(p);
            if (!marks.Take(pbMark)) {
                return nullptr;
            }
            if (pTarget != nullptr) {
                if (TsgObject* pFound = pTarget->FindByName(sName)) {
                    return pFound;
                }
            }
        }
        return nullptr;
    }

    template <class Link, class PartsT>
    static void Collect(Link* pFirst, PartsT parts, const char* sName, std::vector<TsgObject*>& aFound)
    {
        Marks marks;
        for (Link* p = pFirst; p != nullptr; p = p->GetNext()) {
            auto [pbMark, pTarget] = parts(p);
            if (!marks.Take(pbMark)) {
                return;
            }
            p->TsgObject::CollectByName(sName, aFound);
            if (pTarget != nullptr) {
                pTarget->CollectByName(sName, aFound);
            }
        }
    }

private:
    // The marks set by one search, cleared when it ends.
    class Marks {
    public:
        Marks() = default;
        Marks(const Marks&) = delete;
        Marks& operator=(const Marks&) = delete;
        ~Marks()
        {
            for (bool* pb : m_apMarks) {
                *pb = false;
            }
        }
        // False when the link is marked already.
        bool Take(bool* pbMark)
        {
            if (*pbMark) {
                return false;
            }
            *pbMark = true;
            m_apMarks.push_back(pbMark);
            return true;
        }

    private:
        std::vector<bool*> m_apMarks;
    };
};
