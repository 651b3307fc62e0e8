#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

class AnimKeyC;

// What a track knows of the edits made through its keys' members (setters,
// copy, restore, load): their count, and the keys edited since the track
// last caught up with them, each listed once however often it was edited. A
// key tells the record of the one track it is in; keys of other tracks, and
// keys in none, leave it alone. The count is atomic, as a track may be
// evaluated on another thread than the one that edits it, and never goes
// back; the list is read and written only by the thread that edits the
// track.
class AnimKeyEditsC {
public:
    AnimKeyEditsC() = default;
    AnimKeyEditsC(const AnimKeyEditsC&) = delete;
    AnimKeyEditsC& operator=(const AnimKeyEditsC&) = delete;

    uint64_t count() const { return m_iEdits.load(std::memory_order_relaxed); }
    // The keys edited since `since` (and maybe some edited before it),
    // `listed` of them; false when the list began after `since`.
    bool edited_since(uint64_t since, const AnimKeyC* const*& keys, int& listed) const
    {
        keys = m_aListed.data();
        listed = count() == since ? 0 : static_cast<int>(m_aListed.size());
        return count() == since || since >= m_iListFrom;
    }
    // Every key listed since the list began.
    const AnimKeyC* const* listed(int& count) const
    {
        count = static_cast<int>(m_aListed.size());
        return m_aListed.data();
    }
    void note(const AnimKeyC* key);
    // The track has caught up with every edit counted so far.
    void restart()
    {
        m_iListFrom = count();
        m_aListed.clear();
    }

private:
    std::atomic<uint64_t> m_iEdits{0};
    uint64_t m_iListFrom = 0;
    std::vector<const AnimKeyC*> m_aListed;
};
