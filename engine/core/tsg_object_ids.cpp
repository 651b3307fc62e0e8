/*
 * Counts how many live objects hold each ID and hands out unused ones to new objects. An object
 * acquires an ID once, may change it, and must release the one it holds at the end; only acquiring
 * and releasing move the live count.
 */
#include "engine/core/tsg_object_ids.h"

#include <unordered_map>

namespace {

struct IdBook {
    // A count rather than a set, since loaded objects may share an ID, which stays in use until
    // the last one drops it.
    std::unordered_map<std::uint32_t, int> m_aUses;  // ID -> live objects holding it
    std::uint32_t m_uNext = 0x80000001u;
    int m_iLive = 0;
};

// Never destroyed: objects held by static pointers are released during exit,
// possibly after any static book would have gone.
IdBook& book()
{
    static IdBook* pBook = new IdBook;
    return *pBook;
}

void addUse(IdBook& b, std::uint32_t uId) { ++b.m_aUses[uId]; }

void dropUse(IdBook& b, std::uint32_t uId)
{
    auto it = b.m_aUses.find(uId);
    if (it != b.m_aUses.end() && --it->second <= 0) {
        b.m_aUses.erase(it);
    }
}

}  // namespace

std::uint32_t TsgAcquireObjectId()
{
    IdBook& b = book();
    std::uint32_t uId = b.m_uNext;
    while (b.m_aUses.count(uId) != 0) {
        // Steps of 2 keep the ID odd. Past 0xFFFFFFFF a step would wrap to 1, below the made
        // range, so the search restarts at 0x80000001.
        uId = uId >= 0xFFFFFFFFu ? 0x80000001u : uId + 2;
    }
    b.m_uNext = uId >= 0xFFFFFFFFu ? 0x80000001u : uId + 2;
    addUse(b, uId);
    ++b.m_iLive;
    return uId;
}

void TsgChangeObjectId(std::uint32_t uOld, std::uint32_t uNew)
{
    if (uOld == uNew) {
        return;
    }
    IdBook& b = book();
    dropUse(b, uOld);
    addUse(b, uNew);
}

void TsgReleaseObjectId(std::uint32_t uId)
{
    IdBook& b = book();
    dropUse(b, uId);
    --b.m_iLive;
}

bool TsgIsObjectIdInUse(std::uint32_t uId) { return book().m_aUses.count(uId) != 0; }

int TsgGetLiveObjectCount() { return book().m_iLive; }
