#include "engine/geometry/tsg_tri_mesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"

TsgTriMesh::PickRecord::~PickRecord() = default;

TsgTriMesh::TsgTriMesh() : m_spIndices(new TsgSmartIntDataContainer), m_spSmoothingGroups(new TsgSmartIntDataContainer) {}

TsgTriMesh::TsgTriMesh(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                       TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                       TsgSmartVector2fDataContainer* pTex0, std::int32_t iTriangleQuantity,
                       TsgSmartIntDataContainer* pIndices, TsgSmartVector2fDataContainer* pTex1,
                       TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                       TsgSmartVector2fDataContainer* pBumpTex, TsgObject* pVertexShader, TsgObject* pPixelShader,
                       TsgSmartIntDataContainer* pSmoothingGroups)
    : TsgGeometry(iVertexQuantity, pVertices, pNormals, pColors, pTex0, pTex1, pTex2, pTex3, pBumpTex, pVertexShader,
                  pPixelShader, nullptr, nullptr),
      m_iTriangleQuantity(iTriangleQuantity),
      m_spIndices(pIndices),
      m_spSmoothingGroups(pSmoothingGroups)
{
}

TsgTriMesh::~TsgTriMesh()
{
    FreeSmoothingLists();
    m_aLists.clear();
    m_spSmoothingGroups = nullptr;
    m_spIndices = nullptr;
}

const TsgTypeRecord* TsgTriMesh::getTypeRecord() const
{
    return &TsgTypeOf<TsgTriMesh>;
}

void TsgTriMesh::SetData(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                         TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                         TsgSmartVector2fDataContainer* pTex0, std::int32_t iTriangleQuantity,
                         TsgSmartIntDataContainer* pIndices, TsgSmartVector2fDataContainer* pTex1,
                         TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                         TsgSmartVector2fDataContainer* pBumpTex, TsgSmartIntDataContainer* pSmoothingGroups)
{
    TsgGeometry::SetData(iVertexQuantity, pVertices, pNormals, pColors, pTex0, pTex1, pTex2, pTex3, pBumpTex);
    m_spIndices = pIndices;
    m_spSmoothingGroups = pSmoothingGroups;
    m_iTriangleQuantity = iTriangleQuantity;
}

void TsgTriMesh::Resize(std::int32_t iVertexQuantity, std::int32_t iTriangleQuantity)
{
    TsgGeometry::Resize(iVertexQuantity);
    m_iTriangleQuantity = iTriangleQuantity;
    m_spIndices = nullptr;
    if (iTriangleQuantity > 0) {
        if (m_iPrimitiveType == TRIANGLES) {
            m_spIndices = new TsgSmartIntDataContainer(3 * iTriangleQuantity);
        } else if (m_iPrimitiveType == TRIANGLE_STRIP) {
            m_spIndices = new TsgSmartIntDataContainer(iTriangleQuantity + 2);
        }
        m_spSmoothingGroups = new TsgSmartIntDataContainer(iTriangleQuantity);
    }
}

void TsgTriMesh::GetCorners(std::int32_t iTriangle, std::int32_t& a, std::int32_t& b, std::int32_t& c) const
{
    static const std::vector<std::int32_t> s_aEmpty;
    const std::vector<std::int32_t>& aIndex = m_spIndices ? m_spIndices->GetArray() : s_aEmpty;
    if (iTriangle < 0) {
        throw std::out_of_range("triangle index");
    }
    const std::size_t uBase = static_cast<std::size_t>(iTriangle) * (m_iPrimitiveType == TRIANGLES ? 3 : 1);
    a = aIndex.at(uBase);
    b = aIndex.at(uBase + 1);
    c = aIndex.at(uBase + 2);
}

void TsgTriMesh::GetTriangleIndices(std::int32_t iTriangle, std::int32_t& i0, std::int32_t& i1, std::int32_t& i2) const
{
    if (!HasTriangles()) {
        return;
    }
    std::int32_t a, b, c;
    GetCorners(iTriangle, a, b, c);
    static const std::vector<TsgVector3f> s_aEmpty;
    const auto& aP = m_spVertices ? m_spVertices->GetArray() : s_aEmpty;
    (void)aP.at(static_cast<std::size_t>(a));
    (void)aP.at(static_cast<std::size_t>(b));
    (void)aP.at(static_cast<std::size_t>(c));
    i0 = a;
    i1 = b;
    i2 = c;
}

void TsgTriMesh::GetTriangle(std::int32_t iTriangle, TsgVector3f& v0, TsgVector3f& v1, TsgVector3f& v2) const
{
    if (!HasTriangles()) {
        return;
    }
    std::int32_t a, b, c;
    GetCorners(iTriangle, a, b, c);
    static const std::vector<TsgVector3f> s_aEmpty;
    const auto& aP = m_spVertices ? m_spVertices->GetArray() : s_aEmpty;
    v0 = aP.at(static_cast<std::size_t>(a));
    v1 = aP.at(static_cast<std::size_t>(b));
    v2 = aP.at(static_cast<std::size_t>(c));
}

bool TsgTriMesh::IsConsistent() const
{
    const bool bGroups = IsFilled(m_spSmoothingGroups.Get());
    // The smoothing lists read a position for every vertex.
    if (m_iTriangleQuantity < 0 || !ContainersFitVertexQuantity(bGroups)) {
        return false;
    }
    if (bGroups && m_spSmoothingGroups->GetCount() < m_iTriangleQuantity) {
        return false;
    }
    if (!HasTriangles() || m_iTriangleQuantity == 0) {
        return true;
    }
    const std::int64_t iNeeded =
        m_iPrimitiveType == TRIANGLES ? 3 * static_cast<std::int64_t>(m_iTriangleQuantity) : m_iTriangleQuantity + 2LL;
    if (!IsFilled(m_spIndices.Get())) {
        // Nothing to draw from; only the normal computation needs indices.
        return !bGroups;
    }
    if (m_spIndices->GetCount() < iNeeded) {
        return false;
    }
    const std::int32_t iVertices = IsFilled(m_spVertices.Get()) ? m_iVertexQuantity : 0;
    for (std::int64_t i = 0; i < iNeeded; ++i) {
        const std::int32_t iIndex = m_spIndices->GetArray()[static_cast<std::size_t>(i)];
        if (iIndex < 0 || iIndex >= iVertices) {
            return false;
        }
    }
    return true;
}

void TsgTriMesh::FreeSmoothingLists()
{
    // The lists stay counted, each one empty.
    std::vector<std::int32_t> aSlots = std::move(m_aLists.m_aSlots);
    std::fill(aSlots.begin(), aSlots.end(), SmoothingLists::NONE);
    m_aLists.clear();
    m_aLists.m_aSlots = std::move(aSlots);
}

namespace {
// The keyed vertices of a mesh (those whose own group is not 0) grouped by
// (position, group), found in expected constant time. Positions compare as
// floats do: -0 matches +0 and a NaN coordinate matches nothing, so such
// vertices are left out. Keys are numbered in order of first appearance in
// vertex order, so per-key arrays follow the mesh's own locality.
class PositionGroups {
public:
    // aKeyOf comes in with each vertex's own group and leaves with its key
    // (-1 for none).
    PositionGroups(const std::vector<TsgVector3f>& aP, std::vector<std::int32_t>& aKeyOf) : m_aKeyOf(aKeyOf)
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
    std::vector<Slot> m_aSlots;
    std::vector<Key> m_aKeys;
};
} // namespace

void TsgTriMesh::BuildSmoothingLists()
{
    if (!IsFilled(m_spSmoothingGroups.Get())) {
        return;
    }
    // Counted and empty until the lists are whole (also when a check below
    // throws); the arrays keep their storage from an earlier build.
    SmoothingLists& lists = m_aLists;
    std::vector<std::int32_t> aSlots = std::move(lists.m_aSlots);
    lists.clear();
    const auto uTriangles = static_cast<std::size_t>(std::max(m_iTriangleQuantity, 0));
    const auto emptyLists = [&] {
        aSlots.assign(3 * uTriangles, SmoothingLists::NONE);
        lists.m_aSlots = std::move(aSlots);
    };
    if (!HasTriangles()) {
        emptyLists();
        return;
    }
    const auto& aGroups = m_spSmoothingGroups->GetArray();
    static const std::vector<TsgVector3f> s_aEmpty;
    const auto& aP = IsFilled(m_spVertices.Get()) ? m_spVertices->GetArray() : s_aEmpty;
    const std::size_t uVertices = static_cast<std::size_t>(std::max(m_iVertexQuantity, 0));
    // Each vertex's own group (that of the last proper triangle using it),
    // turned into its key in place.
    std::vector<std::int32_t> aKeyOf = std::move(lists.m_aSumKey);
    aKeyOf.assign(uVertices, 0);
    try {
        for (std::int32_t i = 0; i < m_iTriangleQuantity; ++i) {
            std::int32_t a, b, c;
            GetCorners(i, a, b, c);
            if (a != b && b != c && a != c) {
                const std::int32_t iGroup = aGroups.at(static_cast<std::size_t>(i));
                aKeyOf.at(static_cast<std::size_t>(a)) = iGroup;
                aKeyOf.at(static_cast<std::size_t>(b)) = iGroup;
                aKeyOf.at(static_cast<std::size_t>(c)) = iGroup;
            }
        }
        if (aP.size() < uVertices) {
            throw std::out_of_range("vertex index");
        }
        // Key ids below INT32_MAX - 1 keep every slot apart from NONE.
        if (uVertices >= static_cast<std::size_t>(INT32_MAX)) {
            throw std::out_of_range("vertex count");
        }
    } catch (...) {
        emptyLists();
        throw;
    }
    const PositionGroups lookup(aP, aKeyOf);
    std::size_t uOwnSums = lookup.UnkeyedCount();
    // The loop below writes every slot.
    aSlots.resize(3 * uTriangles);
    // Every corner and group was checked above.
    const std::int32_t* pIndex = uTriangles == 0 ? nullptr : m_spIndices->GetArray().data();
    const std::size_t uStep = m_iPrimitiveType == TRIANGLES ? 3 : 1;
    std::int32_t* pSlots = aSlots.data();
    std::vector<std::int32_t> aDirectKeyed;  // keyed corners of group-0 triangles
    for (std::size_t t = 0; t < uTriangles; ++t, pSlots += 3) {
        const std::int32_t* pCorner = pIndex + t * uStep;
        const std::int32_t a = pCorner[0], b = pCorner[1], c = pCorner[2];
        if (a == b || b == c || a == c) {
            pSlots[0] = pSlots[1] = pSlots[2] = SmoothingLists::NONE;
            continue;
        }
        const auto uGroup = static_cast<std::uint32_t>(aGroups[t]);
        int iSlot = 0;
        for (std::int32_t iCorner : {a, b, c}) {
            if (uGroup == 0) {
                pSlots[iSlot++] = iCorner;
                if (aKeyOf[static_cast<std::size_t>(iCorner)] >= 0) {
                    aDirectKeyed.push_back(iCorner);
                }
            } else {
                pSlots[iSlot++] = SmoothingLists::SlotOfKey(
                    lookup.Find(aP[static_cast<std::size_t>(iCorner)], iCorner, uGroup));
            }
        }
    }
    // Mixed vertices sum on their own; grouped by key for the keyed faces.
    if (!aDirectKeyed.empty()) {
        std::vector<std::int32_t> aMixedKey;
        for (std::int32_t v : aDirectKeyed) {
            std::int32_t& iKey = aKeyOf[static_cast<std::size_t>(v)];
            if (iKey >= 0) {
                lists.m_aMixed.push_back(v);
                aMixedKey.push_back(iKey);
                iKey = -1;
                ++uOwnSums;
            }
        }
        auto& aStart = lists.m_aMixedStart;
        aStart.assign(lookup.KeyCount() + 1, 0);
        for (std::int32_t iKey : aMixedKey) {
            ++aStart[static_cast<std::size_t>(iKey) + 1];
        }
        for (std::size_t i = 1; i < aStart.size(); ++i) {
            aStart[i] += aStart[i - 1];
        }
        std::vector<std::int32_t> aByKey(lists.m_aMixed.size());
        std::vector<std::uint32_t> aNext(aStart.begin(), aStart.end() - 1);
        for (std::size_t i = 0; i < aMixedKey.size(); ++i) {
            aByKey[aNext[static_cast<std::size_t>(aMixedKey[i])]++] = lists.m_aMixed[i];
        }
        lists.m_aMixed = std::move(aByKey);
    }
    lists.m_aSlots = std::move(aSlots);
    lists.m_aSumKey = std::move(aKeyOf);
    lists.m_uOwnSums = uOwnSums;
    lists.m_aKeySum.assign(lookup.KeyCount(), TsgVector3f{0.0f, 0.0f, 0.0f});
}

void TsgTriMesh::SmoothingLists::MakeRuns() const
{
    if (m_bRuns) {
        return;
    }
    // Each vertex's key, the mixed vertices' included.
    std::vector<std::int32_t> aKeyOf(m_aSumKey);
    for (std::size_t k = 0; k + 1 < m_aMixedStart.size(); ++k) {
        for (std::uint32_t u = m_aMixedStart[k]; u != m_aMixedStart[k + 1]; ++u) {
            aKeyOf[static_cast<std::size_t>(m_aMixed[u])] = static_cast<std::int32_t>(k);
        }
    }
    m_aRunStart.assign(m_aKeySum.size() + 1, 0);
    for (std::int32_t iKey : aKeyOf) {
        if (iKey >= 0) {
            ++m_aRunStart[static_cast<std::size_t>(iKey) + 1];
        }
    }
    for (std::size_t i = 1; i < m_aRunStart.size(); ++i) {
        m_aRunStart[i] += m_aRunStart[i - 1];
    }
    // Filled in vertex order, so each run is ascending.
    m_aRuns.resize(m_aRunStart.back());
    std::vector<std::uint32_t> aNext(m_aRunStart.begin(), m_aRunStart.end() - 1);
    for (std::size_t v = 0; v < aKeyOf.size(); ++v) {
        if (aKeyOf[v] >= 0) {
            m_aRuns[aNext[static_cast<std::size_t>(aKeyOf[v])]++] = static_cast<std::int32_t>(v);
        }
    }
    m_bRuns = true;
}

void TsgTriMesh::RecomputeModelNormals()
{
    if (!IsFilled(m_spSmoothingGroups.Get())) {
        return;
    }
    if (m_aLists.size() != static_cast<std::size_t>(std::max(m_iTriangleQuantity, 0))) {
        BuildSmoothingLists();
    }
    if (!HasTriangles()) {
        return;
    }
    if (!IsFilled(m_spNormals.Get())) {
        m_spNormals = new TsgSmartVector3fDataContainer(m_iVertexQuantity);
    }
    auto& aN = m_spNormals->GetArray();
    static const std::vector<TsgVector3f> s_aEmpty;
    const auto& aP = IsFilled(m_spVertices.Get()) ? m_spVertices->GetArray() : s_aEmpty;
    const std::size_t uVertices = static_cast<std::size_t>(std::max(m_iVertexQuantity, 0));
    if (aN.size() < uVertices) {
        throw std::out_of_range("normal index");
    }
    // Vertices that take a key's sum are written once, at the end; the
    // others sum on their own from 0.
    const SmoothingLists& lists = m_aLists;
    const TsgVector3f vZero{0.0f, 0.0f, 0.0f};
    const std::size_t uKeyed = std::min(lists.m_aSumKey.size(), uVertices);
    for (std::size_t v = 0; v < uKeyed && lists.m_uOwnSums != 0; ++v) {
        if (lists.m_aSumKey[v] < 0) {
            aN[v] = vZero;
        }
    }
    std::fill(aN.begin() + static_cast<std::ptrdiff_t>(uKeyed), aN.begin() + static_cast<std::ptrdiff_t>(uVertices),
              vZero);
    // A face adds its normal once per corner to the corner's key sum, which
    // every vertex of the key then takes: the same additions in the same
    // order as adding to each vertex of the list.
    std::vector<TsgVector3f>& aSum = m_aLists.m_aKeySum;
    std::fill(aSum.begin(), aSum.end(), vZero);
    const bool bMixed = !lists.m_aMixed.empty();
    const std::int32_t* pSlots = lists.m_aSlots.data();
    for (std::int32_t i = 0; i < m_iTriangleQuantity; ++i, pSlots += 3) {
        if (pSlots[0] == SmoothingLists::NONE) {
            continue;
        }
        std::int32_t a, b, c;
        GetCorners(i, a, b, c);
        const TsgVector3f& pa = aP.at(static_cast<std::size_t>(a));
        TsgVector3f e1 = aP.at(static_cast<std::size_t>(b)) - pa;
        TsgVector3f e2 = aP.at(static_cast<std::size_t>(c)) - pa;
        if (m_iPrimitiveType == TRIANGLE_STRIP && (i & 1) != 0) {
            std::swap(e1, e2);
        }
        const TsgVector3f n = e1.Cross(e2);
        for (int iSlot = 0; iSlot < 3; ++iSlot) {
            const std::int32_t iValue = pSlots[iSlot];
            if (iValue >= 0) {
                aN.at(static_cast<std::size_t>(iValue)) += n;
                continue;
            }
            const std::int32_t iKey = SmoothingLists::KeyOfSlot(iValue);
            if (iKey < 0) {
                continue;
            }
            const auto uKey = static_cast<std::size_t>(iKey);
            aSum[uKey] += n;
            if (bMixed) {
                for (std::uint32_t u = lists.m_aMixedStart[uKey]; u != lists.m_aMixedStart[uKey + 1]; ++u) {
                    aN.at(static_cast<std::size_t>(lists.m_aMixed[u])) += n;
                }
            }
        }
    }
    for (std::size_t v = 0; v < uKeyed; ++v) {
        const std::int32_t iKey = lists.m_aSumKey[v];
        if (iKey >= 0) {
            aN[v] = aSum[static_cast<std::size_t>(iKey)];
        }
    }
}

void TsgTriMesh::PrepareAfterLoad()
{
    if (IsFilled(m_spSmoothingGroups.Get()) && !IsFilled(m_spNormals.Get())) {
        BuildSmoothingLists();
        RecomputeModelNormals();
    }
}

void TsgTriMesh::SetBufferUsage()
{
    TsgGeometry::SetBufferUsage();
    if (IsFilled(m_spIndices.Get())) {
        m_spIndices->SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
    }
}

bool intersectRayTriangle(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, const TsgVector3f& p0,
                          const TsgVector3f& p1, const TsgVector3f& p2, float& fT, float& fW0, float& fW1, float& fW2)
{
    const TsgVector3f e1 = p1 - p0;
    const TsgVector3f e2 = p2 - p0;
    const TsgVector3f n = e1.Cross(e2);
    const float fDet = n.Dot(vDirection);
    if (fDet >= -1e-6f && fDet <= 1e-6f) {
        return false;
    }
    const float fSign = fDet > 0.0f ? 1.0f : -1.0f;
    const float fAbsDet = fSign * fDet;
    const TsgVector3f q = vOrigin - p0;
    const float fU = fSign * vDirection.Dot(q.Cross(e2));
    if (fU < 0.0f) {
        return false;
    }
    const float fV = fSign * vDirection.Dot(e1.Cross(q));
    if (fV < 0.0f || fU + fV > fAbsDet) {
        return false;
    }
    const float fTau = -fSign * q.Dot(n);
    if (fTau < 0.0f) {
        return false;
    }
    fW1 = fU / fAbsDet;
    fW2 = fV / fAbsDet;
    fW0 = 1.0f - fW1 - fW2;
    fT = fTau / fAbsDet;
    return true;
}

void TsgTriMesh::Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults)
{
    // A loaded mesh may count triangles it holds no indices for; a pick
    // skips what it cannot read instead of throwing.
    if (!HasTriangles() || !IsFilled(m_spIndices.Get()) || !IsFilled(m_spVertices.Get())) {
        return;
    }
    const std::vector<std::int32_t>& aIndex = m_spIndices->GetArray();
    const std::vector<TsgVector3f>& aP = m_spVertices->GetArray();
    const std::size_t uStep = m_iPrimitiveType == TRIANGLES ? 3 : 1;
    const TsgVector3f vO = m_mWorldRotate.TransposeTimes(vOrigin - m_vWorldTranslate) / m_fWorldScale;
    const TsgVector3f vD = m_mWorldRotate.TransposeTimes(vDirection) / m_fWorldScale;
    for (std::int32_t i = 0; i < m_iTriangleQuantity; ++i) {
        const std::size_t uBase = static_cast<std::size_t>(i) * uStep;
        if (uBase + 2 >= aIndex.size()) {
            break;
        }
        const std::int32_t aCorner[3] = {aIndex[uBase], aIndex[uBase + 1], aIndex[uBase + 2]};
        if (std::any_of(std::begin(aCorner), std::end(aCorner),
                        [&](std::int32_t c) { return c < 0 || static_cast<std::size_t>(c) >= aP.size(); })) {
            continue;
        }
        const TsgVector3f& p0 = aP[static_cast<std::size_t>(aCorner[0])];
        const TsgVector3f& p1 = aP[static_cast<std::size_t>(aCorner[1])];
        const TsgVector3f& p2 = aP[static_cast<std::size_t>(aCorner[2])];
        float fT, fW0, fW1, fW2;
        if (intersectRayTriangle(vO, vD, p0, p1, p2, fT, fW0, fW1, fW2)) {
            aResults.push_back(std::make_unique<PickRecord>(this, fT, i, fW0, fW1, fW2));
        }
    }
}

void TsgTriMesh::Draw(TsgRenderer* pRenderer)
{
    PrepareDraw(pRenderer);
    if (pRenderer != nullptr) {
        pRenderer->DrawTriMesh(this);
    }
}

TsgObject* TsgTriMesh::CloneShared()
{
    auto* pClone = new TsgTriMesh(m_iVertexQuantity, m_spVertices.Get(), m_spNormals.Get(), m_spColors.Get(),
                                  m_aspTextures[0].Get(), m_iTriangleQuantity, m_spIndices.Get(),
                                  m_aspTextures[1].Get(), m_aspTextures[2].Get(), m_aspTextures[3].Get(),
                                  m_spBumpTextures.Get(), m_spVertexShader.Get(), m_spPixelShader.Get(),
                                  m_spSmoothingGroups.Get());
    pClone->m_iPrimitiveType = m_iPrimitiveType;
    return pClone;
}

void TsgTriMesh::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::Load(stream, pLink);
    m_iTriangleQuantity = stream.ReadI32();
    m_iPrimitiveType = stream.ReadI32();
    pLink->AddId(stream.ReadU32());
    pLink->AddId(stream.ReadU32());
}

void TsgTriMesh::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::ResolveLinks(stream, pLink);
    m_spIndices = stream.GetFromMapAs<TsgSmartIntDataContainer>(pLink->GetNextId());
    m_spSmoothingGroups = stream.GetFromMapAs<TsgSmartIntDataContainer>(pLink->GetNextId());
    FreeSmoothingLists();
    m_aLists.clear();
    if (!IsConsistent()) {
        stream.SetError();
    }
}

bool TsgTriMesh::CollectForSave(TsgStream& stream)
{
    // Normals that are not saved must not be collected either, or their
    // record would load with nothing linking it.
    Vector3Container spNormals;
    const bool bDetach = IsFilled(m_spSmoothingGroups.Get());
    if (bDetach) {
        spNormals = m_spNormals;
        m_spNormals = nullptr;
    }
    const bool bCollected = TsgGeometry::CollectForSave(stream);
    if (bDetach) {
        m_spNormals = spNormals;
    }
    if (!bCollected) {
        return false;
    }
    if (IsFilled(m_spIndices.Get())) {
        m_spIndices->CollectForSave(stream);
    }
    if (IsFilled(m_spSmoothingGroups.Get())) {
        m_spSmoothingGroups->CollectForSave(stream);
    }
    return true;
}

void TsgTriMesh::Save(TsgStream& stream) const
{
    // Normals are rebuilt from the smoothing groups after loading.
    auto* pThis = const_cast<TsgTriMesh*>(this);
    Vector3Container spNormals;
    const bool bDetach = IsFilled(m_spSmoothingGroups.Get());
    if (bDetach) {
        spNormals = m_spNormals;
        pThis->m_spNormals = nullptr;
    }
    TsgGeometry::Save(stream);
    if (bDetach) {
        pThis->m_spNormals = spNormals;
    }
    stream.WriteI32(m_iTriangleQuantity);
    stream.WriteI32(m_iPrimitiveType);
    stream.WriteLink(m_spIndices.Get());
    stream.WriteLink(m_spSmoothingGroups.Get());
}

std::size_t TsgTriMesh::GetStreamedSize() const
{
    return TsgGeometry::GetStreamedSize() + 16;
}

std::size_t TsgTriMesh::GetHeapSize() const
{
    return TsgGeometry::GetHeapSize() + (sizeof(TsgTriMesh) - sizeof(TsgGeometry));
}

const char* TsgTriMesh::GetPrimitiveName(std::int32_t iType)
{
    static const char* const s_aNames[] = {"POINTS",         "LINES",        "LINE_LOOP", "LINE_STRIP", "TRIANGLES",
                                           "TRIANGLE_STRIP", "TRIANGLE_FAN", "QUADS",     "QUAD_STRIP", "POLYGON"};
    return iType >= 0 && iType < 10 ? s_aNames[iType] : "UNKNOWN";
}

TsgStringTreePtr TsgTriMesh::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgTriMesh::ExpandStringTree, this, &TsgTypeOf<TsgTriMesh>);
    }
    const bool bIndices = IsFilled(m_spIndices.Get());
    const bool bGroups = IsFilled(m_spSmoothingGroups.Get());
    auto pTree = std::make_unique<TsgStringTree>(3, 0, 1 + (bIndices ? 1 : 0) + (bGroups ? 1 : 0), 0);
    pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_iTriangleQuantity, "triangle quantity ="));
    const char* sName = GetPrimitiveName(m_iPrimitiveType);
    const char* sLabel = "primitive type =";
    TsgText sLine(new char[std::strlen(sLabel) + std::strlen(sName) + 2]);
    std::snprintf(sLine.get(), std::strlen(sLabel) + std::strlen(sName) + 2, "%s %s", sLabel, sName);
    pTree->SetString(2, std::move(sLine));
    int iChild = 0;
    pTree->SetChild(iChild++, TsgGeometry::BuildStringTree(false));
    if (bIndices) {
        pTree->SetChild(iChild++, m_spIndices->BuildStringTree(false));
    }
    if (bGroups) {
        pTree->SetChild(iChild++, m_spSmoothingGroups->BuildStringTree(false));
    }
    return pTree;
}

TsgStringTreePtr TsgTriMesh::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    TsgTriMesh* pMesh = TsgObject::CastTo<TsgTriMesh>(pObject);
    return pMesh == nullptr ? nullptr : pMesh->TsgTriMesh::BuildStringTree(bFull);
}

namespace {
void PrepareGeometryBuffers(TsgObject* pObject)
{
    if (TsgGeometry* pGeometry = TsgObject::CastTo<TsgGeometry>(pObject)) {
        pGeometry->SetBufferUsage();
    }
}
} // namespace

bool TsgInstallGeometryPreparer()
{
    TsgStream::SetGeometryPreparer(&PrepareGeometryBuffers);
    return true;
}

namespace {
const bool g_bGeometryPreparerInstalled = TsgInstallGeometryPreparer();
}
