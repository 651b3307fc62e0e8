#pragma once

#include <cstdint>
#include <vector>

class TsgObject;

// What a holder is without one of its counted links, least first: of a loop,
// a load loses a link its holder stays whole without.
enum class TsgLinkRole : std::uint8_t {
    ONWARD,  // a controller's or effect's link on: the next of a chain, what it drives
    PART,    // the holder's structure: a child, the head of a chain, a state
    DATA,    // the holder's own data (containers, shaders): it is inconsistent without it
};

// Per loaded object: the saved addresses its load queued, taken back in the
// same order by its link pass. A counted link's address carries the number
// of the stream's note for it, so the link pass finds the loop check's
// answer for that very link.
class TsgStreamLink {
public:
    // The note of a plain link the holder gives up when something else takes
    // its place (an effect's stored target): the loop check's walk takes it
    // last.
    static constexpr std::int32_t FALLBACK = -2;

    explicit TsgStreamLink(TsgObject* pObject) : m_pObject(pObject) {}

    TsgObject* GetObject() const { return m_pObject; }
    void AddId(std::uint32_t uAddress, std::int32_t iNote = -1) { m_aIds.push_back({uAddress, iNote}); }
    // The next queued address; 0 (no link) once the queue is used up.
    std::uint32_t GetNextId()
    {
        if (m_iReadIndex < 0 || static_cast<std::size_t>(m_iReadIndex) >= m_aIds.size()) {
            m_iLastNote = -1;
            return 0;
        }
        const Id& id = m_aIds[static_cast<std::size_t>(m_iReadIndex++)];
        m_iLastNote = id.m_iNote;
        return id.m_uAddress;
    }
    // The note of the address GetNextId gave last; below 0 for a plain one.
    std::int32_t GetLastNote() const { return m_iLastNote; }
    std::size_t GetIdCount() const { return m_aIds.size(); }
    // The queued addresses in order, and each one's note (below 0 for a plain one).
    std::uint32_t GetAddressAt(std::size_t i) const { return m_aIds[i].m_uAddress; }
    std::int32_t GetNoteAt(std::size_t i) const { return m_aIds[i].m_iNote; }

private:
    struct Id {
        std::uint32_t m_uAddress;
        std::int32_t m_iNote;
    };
    TsgObject* m_pObject;
    std::int32_t m_iReadIndex = 0;
    std::int32_t m_iLastNote = -1;
    std::vector<Id> m_aIds;
};
