#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/math/tsg_vector3f.h"

// The keyed vertices of a mesh (those whose own group is not 0) grouped by
// (position, group), found in expected constant time. Positions compare as
// floats do: -0 matches +0 and a NaN coordinate matches nothing, so such
// vertices are left out. Keys are numbered in order of first appearance in
// vertex order, so per-key arrays follow the mesh's own locality.
class TsgPositionGroups {
private:
    struct Key {
        std::uint32_t x, y, z, uGroup;
        bool operator==(const Key& o) const = default;
    };
    // A key index (-1: empty) with bits of its hash the index did not use,
    // so a probe past another key reads no key from the far larger key
    // array.
    struct Slot {
        std::uint32_t uTag = 0;
        std::int32_t iKey = -1;
    };

public:
    // The table's arrays, kept from one mesh to the next (one per thread)
    // so that a large mesh's first preparation does not fault in a fresh
    // table.
    struct Storage {
        std::vector<Slot> aSlots;
        std::vector<Key> aKeys;
    };

    // aKeyOf comes in with each vertex's own group and leaves with its key
    // (-1 for none).
    TsgPositionGroups(const std::vector<TsgVector3f>& aP, std::vector<std::int32_t>& aKeyOf, Storage& storage)
        : m_aKeyOf(aKeyOf), m_aSlots(storage.aSlots), m_aKeys(storage.aKeys)
    {
        const std::size_t uVertices = aKeyOf.size();
        // Sized for a few vertices per position and grown when the keys
        // fill half of it, so its size follows the keys, not the vertices.
        std::size_t uCapacity = 16;
        while (uCapacity < uVertices / 4) {
            uCapacity *= 2;
        }
        m_uMask = uCapacity - 1;
        m_aSlots.assign(uCapacity, Slot{});
        // Room for the keys the table takes before it grows: no copy on
        // the way, and no block so large that every build maps it afresh.
        m_aKeys.clear();
        m_aKeys.reserve(uCapacity / 2 + 1);
        // The table is far larger than the cache on a big mesh: its slots
        // are fetched some vertices ahead, so the misses overlap.
        constexpr std::size_t uAhead = 32;
        struct Pending {
            Key k;
            std::size_t uHash;
            bool bKeyed;
        };
        Pending aPending[uAhead];
        auto fetch = [&](std::size_t v, Pending& pending) {
            // Read before vertex v's entry is overwritten with its key.
            const auto uGroup = static_cast<std::uint32_t>(aKeyOf[v]);
            pending.bKeyed = uGroup != 0 && MakeKey(aP[v], uGroup, pending.k);
            if (pending.bKeyed) {
                pending.uHash = Hash(pending.k);
                __builtin_prefetch(m_aSlots.data() + (pending.uHash & m_uMask));
            }
        };
        for (std::size_t v = 0; v < uAhead && v < uVertices; ++v) {
            fetch(v, aPending[v]);
        }
        for (std::size_t v = 0; v < uVertices; ++v) {
            Pending& pending = aPending[v % uAhead];
            std::int32_t iKey = -1;
            if (pending.bKeyed) {
                iKey = Insert(pending.k, pending.uHash);
            } else {
                ++m_uUnkeyed;
            }
            aKeyOf[v] = iKey;
            if (v + uAhead < uVertices) {
                fetch(v + uAhead, pending);
            }
        }
    }

    std::size_t KeyCount() const { return m_aKeys.size(); }
    // Vertices that came in with group 0 or a NaN coordinate.
    std::size_t UnkeyedCount() const { return m_uUnkeyed; }

    // The key of the vertices at corner iCorner's position p in group
    // uGroup (not 0), or -1 for none.
    std::int32_t Find(const TsgVector3f& p, std::int32_t iCorner, std::uint32_t uGroup) const
    {
        const std::int32_t iOwn = m_aKeyOf[static_cast<std::size_t>(iCorner)];
        if (iOwn >= 0 && m_aKeys[static_cast<std::size_t>(iOwn)].uGroup == uGroup) {
            // The corner's own key: no probe, and the table stays out of
            // the cache for the common case.
            return iOwn;
        }
        Key k;
        if (!MakeKey(p, uGroup, k)) {
            return -1;
        }
        const std::size_t uHash = Hash(k);
        for (std::size_t i = uHash & m_uMask; m_aSlots[i].iKey >= 0; i = (i + 1) & m_uMask) {
            if (IsKey(m_aSlots[i], k, uHash)) {
                return m_aSlots[i].iKey;
            }
        }
        return -1;
    }

private:
    static std::uint32_t Tag(std::size_t uHash) { return static_cast<std::uint32_t>(std::uint64_t{uHash} >> 32); }
    bool IsKey(const Slot& slot, const Key& k, std::size_t uHash) const
    {
        return slot.uTag == Tag(uHash) && m_aKeys[static_cast<std::size_t>(slot.iKey)] == k;
    }

    static bool Bits(float f, std::uint32_t& u)
    {
        if (f != f) {
            return false;
        }
        const float fZero = f == 0.0f ? 0.0f : f;
        std::memcpy(&u, &fZero, sizeof u);
        return true;
    }
    static bool MakeKey(const TsgVector3f& p, std::uint32_t uGroup, Key& k)
    {
        k.uGroup = uGroup;
        return Bits(p.x, k.x) && Bits(p.y, k.y) && Bits(p.z, k.z);
    }
    static std::uint64_t Mix(std::uint64_t h)
    {
        h ^= h >> 30;
        h *= 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 27;
        h *= 0x94d049bb133111ebULL;
        return h ^ (h >> 31);
    }
    static std::size_t Hash(const Key& k)
    {
        const std::uint64_t h = Mix((static_cast<std::uint64_t>(k.x) << 32 | k.y) + 0x9e3779b97f4a7c15ULL);
        return static_cast<std::size_t>(Mix(h ^ (static_cast<std::uint64_t>(k.z) << 32 | k.uGroup)));
    }
    std::int32_t Insert(const Key& k, std::size_t uHash)
    {
        std::size_t i = uHash & m_uMask;
        for (; m_aSlots[i].iKey >= 0; i = (i + 1) & m_uMask) {
            if (IsKey(m_aSlots[i], k, uHash)) {
                return m_aSlots[i].iKey;
            }
        }
        const auto iKey = static_cast<std::int32_t>(m_aKeys.size());
        m_aSlots[i] = Slot{Tag(uHash), iKey};
        m_aKeys.push_back(k);
        if (2 * m_aKeys.size() > m_aSlots.size()) {
            Grow();
        }
        return iKey;
    }
    void Grow()
    {
        m_aSlots.assign(2 * m_aSlots.size(), Slot{});
        m_aKeys.reserve(m_aSlots.size() / 2 + 1);
        m_uMask = m_aSlots.size() - 1;
        for (std::size_t uKey = 0; uKey < m_aKeys.size(); ++uKey) {
            const std::size_t uHash = Hash(m_aKeys[uKey]);
            std::size_t i = uHash & m_uMask;
            while (m_aSlots[i].iKey >= 0) {
                i = (i + 1) & m_uMask;
            }
            m_aSlots[i] = Slot{Tag(uHash), static_cast<std::int32_t>(uKey)};
        }
    }

    const std::vector<std::int32_t>& m_aKeyOf;
    std::size_t m_uUnkeyed = 0;
    std::size_t m_uMask = 0;
    std::vector<Slot>& m_aSlots;
    std::vector<Key>& m_aKeys;
};
