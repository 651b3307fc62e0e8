#pragma once

#include <cstdint>
#include <vector>

class TsgObject;

// Per loaded object: the saved addresses its load queued, taken back in the
// same order by its link pass. A counted link's address carries the number
// of the stream's note for it, so the link pass finds the loop check's
// answer for that very link.
class TsgStreamLink {
public:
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
    // The note of the address GetNextId gave last; -1 for a plain one.
    std::int32_t GetLastNote() const { return m_iLastNote; }
    std::size_t GetIdCount() const { return m_aIds.size(); }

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
