#pragma once

#include <cstdint>
#include <vector>

class TsgObject;

// Per loaded object: the saved addresses its load queued, taken back in the
// same order by its link pass.
class TsgStreamLink {
public:
    explicit TsgStreamLink(TsgObject* pObject) : m_pObject(pObject) {}

    TsgObject* GetObject() const { return m_pObject; }
    void AddId(std::uint32_t uAddress) { m_aIds.push_back(uAddress); }
    // The next queued address; 0 (no link) once the queue is used up.
    std::uint32_t GetNextId()
    {
        if (m_iReadIndex < 0 || static_cast<std::size_t>(m_iReadIndex) >= m_aIds.size()) {
            return 0;
        }
        return m_aIds[static_cast<std::size_t>(m_iReadIndex++)];
    }
    std::size_t GetIdCount() const { return m_aIds.size(); }

private:
    TsgObject* m_pObject;
    std::int32_t m_iReadIndex = 0;
    std::vector<std::uint32_t> m_aIds;
};
