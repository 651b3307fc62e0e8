#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A set of pointers by open addressing in one array that keeps its size when
// cleared, so that filling it again every update allocates nothing once it
// has grown to the data.
class TsgPointerSet {
public:
    void Clear()
    {
        std::fill(m_apSlots.begin(), m_apSlots.end(), nullptr);
        m_uCount = 0;
    }
    bool Contains(const void* p) const
    {
        if (m_apSlots.empty()) {
            return false;
        }
        for (std::size_t u = SlotOf(p);; u = (u + 1) & (m_apSlots.size() - 1)) {
            if (m_apSlots[u] == p) {
                return true;
            }
            if (m_apSlots[u] == nullptr) {
                return false;
            }
        }
    }
    // False when p was there already; a null pointer is never held.
    bool Insert(const void* p)
    {
        if (p == nullptr) {
            return false;
        }
        if (2 * (m_uCount + 1) > m_apSlots.size()) {
            Grow();
        }
        std::size_t u = SlotOf(p);
        while (m_apSlots[u] != nullptr) {
            if (m_apSlots[u] == p) {
                return false;
            }
            u = (u + 1) & (m_apSlots.size() - 1);
        }
        m_apSlots[u] = p;
        ++m_uCount;
        return true;
    }

private:
    std::size_t SlotOf(const void* p) const
    {
        // Pointers share their low bits; the multiply spreads the rest.
        const std::uint64_t uMixed = static_cast<std::uint64_t>(std::hash<const void*>{}(p)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(uMixed >> 32) & (m_apSlots.size() - 1);
    }
    void Grow()
    {
        std::vector<const void*> apOld(m_apSlots.empty() ? 16 : 2 * m_apSlots.size(), nullptr);
        apOld.swap(m_apSlots);
        m_uCount = 0;
        for (const void* p : apOld) {
            if (p != nullptr) {
                Insert(p);
            }
        }
    }

    std::vector<const void*> m_apSlots;  // a power of two in size, at most half full
    std::size_t m_uCount = 0;
};
