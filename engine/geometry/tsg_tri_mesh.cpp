/*
 * Holds an indexed triangle geometry, stored as a plain list or as a strip, and derives from its
 * arrays what the renderer, ray picking and lighting need. Smoothing groups are first turned into
 * per-corner slots, and face normals are then summed through those slots into vertex normals.
 * Drawing and picking share a cached set of usable triangles, which leaves out those whose corners
 * have no index or vertex behind them. Loading runs in stages: counts and links are read, links
 * are resolved and counts clamped, and then the normals are rebuilt, since a mesh with smoothing
 * groups is saved without them.
 */
#include "engine/geometry/tsg_tri_mesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_position_groups.h"
#include "platform/debug_output.h"

TsgTriMesh::PickRecord::~PickRecord() = default;

TsgTriMesh::TsgTriMesh() : m_spIndices(this, new TsgSmartIntDataContainer), m_spSmoothingGroups(this, new TsgSmartIntDataContainer) {}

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
      m_spIndices(this, pIndices),
      m_spSmoothingGroups(this, pSmoothingGroups)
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

// Replaces the arrays and counts but leaves the primitive type alone, so the new indices are read
// as a list or a strip according to the type already set. Nothing is checked here; IsConsistent()
// tells whether the counts and arrays agree.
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

// Old indices are dropped, not copied. A list gets three entries per triangle and a strip two more
// than its triangles, so 10 triangles take 30 or 12 entries; another primitive type is left
// without an index array. With a triangle quantity of 0 or less the smoothing groups stay as they
// were.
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

// Reads the three stored corners of a triangle. A list advances three entries per triangle and a
// strip one, so triangle 2 starts at entry 6 or at entry 2. The order is the stored one, so odd
// strip triangles come back without their winding turned. A missing index array acts as an empty
// one, which makes at() throw std::out_of_range.
void TsgTriMesh::GetCorners(std::int32_t iTriangle, std::int32_t& a, std::int32_t& b, std::int32_t& c) const
{
    static const std::vector<std::int32_t> s_aEmpty;
    const std::vector<std::int32_t>& aIndex = m_spIndices ? std::as_const(*m_spIndices).GetArray() : s_aEmpty;
    if (iTriangle < 0) {
        throw std::out_of_range("triangle index");
    }
    const std::size_t uBase = static_cast<std::size_t>(iTriangle) * (m_iPrimitiveType == TRIANGLES ? 3 : 1);
    a = aIndex.at(uBase);
    b = aIndex.at(uBase + 1);
    c = aIndex.at(uBase + 2);
}

// Counts the triangles the index array can back, whatever m_iTriangleQuantity claims: 7 indices
// give 2 triangles as a list and 5 as a strip. Any type other than TRIANGLES is counted as a
// strip, so callers that care must also ask HasTriangles().
std::size_t TsgTriMesh::CornerFit() const
{
    const std::size_t uIndices = m_spIndices ? std::as_const(*m_spIndices).GetArray().size() : 0;
    if (m_iPrimitiveType == TRIANGLES) {
        return uIndices / 3;
    }
    return uIndices >= 2 ? uIndices - 2 : 0;
}

void TsgTriMesh::GetTriangleIndices(std::int32_t iTriangle, std::int32_t& i0, std::int32_t& i1, std::int32_t& i2) const
{
    if (!HasTriangles()) {
        return;
    }
    std::int32_t a, b, c;
    GetCorners(iTriangle, a, b, c);
    static const std::vector<TsgVector3f> s_aEmpty;
    // The three lookups are made only for their range check. A corner without a position throws
    // before any output is written, and a negative corner becomes a huge unsigned index that at()
    // refuses as well.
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
    // Without triangles the outputs keep what the caller put in them, so they should be
    // initialised before the call.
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

// Tells whether the counts, arrays and indices agree, without changing or throwing anything for a
// bad index. It is stricter than drawing: one index outside the vertices fails the whole mesh
// here, while GetDrawnTriangles() merely leaves out the triangles that use it.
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
    // Worked out in 64 bits because three times a large 32-bit count overflows: 1,000,000,000
    // triangles need 3,000,000,000 indices. Entries beyond the needed ones are not looked at.
    const std::int64_t iNeeded =
        m_iPrimitiveType == TRIANGLES ? 3 * static_cast<std::int64_t>(m_iTriangleQuantity) : m_iTriangleQuantity + 2LL;
    if (!IsFilled(m_spIndices.Get())) {
        // Nothing to draw from; only the normal computation needs indices.
        return !bGroups;
    }
    if (m_spIndices->GetCount() < iNeeded) {
        return false;
    }
    // With no positions the limit is 0, so every index the triangles need is refused.
    const std::int32_t iVertices = IsFilled(m_spVertices.Get()) ? m_iVertexQuantity : 0;
    for (std::int64_t i = 0; i < iNeeded; ++i) {
        const std::int32_t iIndex = std::as_const(*m_spIndices).GetArray()[static_cast<std::size_t>(i)];
        if (iIndex < 0 || iIndex >= iVertices) {
            return false;
        }
    }
    return true;
}

// The index count follows from the claimed triangle quantity alone, not from what the index array
// holds: 10 triangles give 30 for a list and 12 for a strip. Primitive types other than these two
// give 0.
std::int64_t TsgTriMesh::GetDrawnIndexCount() const
{
    if (m_iTriangleQuantity <= 0) {
        return 0;
    }
    if (m_iPrimitiveType == TRIANGLES) {
        return 3 * static_cast<std::int64_t>(m_iTriangleQuantity);
    }
    return m_iPrimitiveType == TRIANGLE_STRIP ? m_iTriangleQuantity + 2LL : 0;
}

namespace {
// The largest index as GL reads it, unsigned (a negative one names no
// vertex either). Kept in eight lanes, which the compiler turns into vector
// ones; a single running maximum it leaves scalar.
std::uint32_t LargestUnsigned(const std::int32_t* pIndex, std::size_t uCount)
{
    constexpr std::size_t LANES = 8;
    std::uint32_t auLargest[LANES] = {};
    std::size_t i = 0;
    for (; i + LANES <= uCount; i += LANES) {
        for (std::size_t k = 0; k < LANES; ++k) {
            auLargest[k] = std::max(auLargest[k], static_cast<std::uint32_t>(pIndex[i + k]));
        }
    }
    std::uint32_t uLargest = 0;
    for (; i < uCount; ++i) {
        uLargest = std::max(uLargest, static_cast<std::uint32_t>(pIndex[i]));
    }
    return std::max(uLargest, *std::max_element(std::begin(auLargest), std::end(auLargest)));
}
} // namespace

// The vertices that are both claimed and backed by a position: a quantity of 100 over 80 positions
// gives 80, and a negative quantity gives 0. GetDrawnTriangles() uses this as the limit for its
// indices.
std::int32_t TsgTriMesh::GetDrawnVertexCount() const
{
    const std::int32_t iPositions = IsFilled(m_spVertices.Get()) ? m_spVertices->GetCount() : 0;
    return std::clamp(m_iVertexQuantity, 0, iPositions);
}

// Returns the triangles that can be drawn, cached in m_kDrawn. When every claimed triangle fits,
// the result is marked whole and holds only a count, so readers go to the mesh's own index array.
// Otherwise it holds a filtered index list plus the number of each triangle kept. The reference is
// to the cache itself, so a later call can change what it refers to.
const TsgTriMesh::DrawnTriangles& TsgTriMesh::GetDrawnTriangles() const
{
    DrawnTriangles& drawn = m_kDrawn;
    const TsgSmartIntDataContainer* pIndices = IsFilled(m_spIndices.Get()) ? m_spIndices.Get() : nullptr;
    const std::vector<std::int32_t>* pArray = pIndices != nullptr ? &pIndices->GetArray() : nullptr;
    const std::int32_t iVertices = GetDrawnVertexCount();
    const bool bTriangles = HasTriangles() && m_iTriangleQuantity > 0;
    const std::size_t uClaimed = bTriangles ? static_cast<std::size_t>(m_iTriangleQuantity) : 0;
    const std::size_t uHeld = std::min(uClaimed, CornerFit());
    // Only the entries behind triangles that are both claimed and held are read. A strip claiming
    // 6 triangles over 5 indices holds 3, so it reads 3 + 2 = 5 entries; if none is held, nothing
    // is read and the pointer stays null.
    const std::size_t uRead = uHeld == 0 ? 0 : (m_iPrimitiveType == TRIANGLES ? 3 * uHeld : uHeld + 2);
    const std::int32_t* pIndex = uRead == 0 ? nullptr : pArray->data();
    const auto uVertices = static_cast<std::uint32_t>(iVertices);
    // The usual mesh, every index fitting, is told by one pass over them:
    // the array can be written through any reference to it, so nothing
    // short of reading it tells it is unchanged.
    const bool bWhole = bTriangles && uHeld == uClaimed && LargestUnsigned(pIndex, uRead) < uVertices;
    const bool bSame = drawn.m_pIndices == pIndices && drawn.m_iVertices == iVertices &&
                       drawn.m_iTriangles == m_iTriangleQuantity && drawn.m_iType == m_iPrimitiveType;
    // A whole result depends only on the counts, type and array compared above, so new index
    // values that still fit leave it valid. A filtered result depends on the values themselves, so
    // the entries read now are compared with the copy kept in m_aSeen.
    if (bSame && bWhole == drawn.m_bWhole &&
        (bWhole || (drawn.m_aSeen.size() == uRead && std::equal(pIndex, pIndex + uRead, drawn.m_aSeen.begin())))) {
        return drawn;
    }
    drawn.m_pIndices = pIndices;
    drawn.m_iVertices = iVertices;
    drawn.m_iTriangles = m_iTriangleQuantity;
    drawn.m_iType = m_iPrimitiveType;
    drawn.m_bWhole = bWhole;
    drawn.m_aIndices.clear();
    drawn.m_aTriangles.clear();
    drawn.m_aSeen.clear();
    if (bWhole) {
        drawn.m_uCount = uClaimed;
        return drawn;
    }
    drawn.m_aSeen.assign(pIndex, pIndex + uRead);
    const std::size_t uStep = m_iPrimitiveType == TRIANGLES ? 3 : 1;
    // A negative index reads as a large unsigned one, naming no vertex.
    const auto fits = [&](std::int32_t i) { return static_cast<std::uint32_t>(i) < uVertices; };
    for (std::size_t t = 0; t < uHeld; ++t) {
        const std::int32_t* pCorner = pIndex + t * uStep;
        if (fits(pCorner[0]) && fits(pCorner[1]) && fits(pCorner[2])) {
            // Each step along a strip reverses the winding, so odd triangles swap their first two
            // corners to face the same way as the even ones. For strip indices 5, 6, 7, 8,
            // triangle 1 has corners 6, 7, 8 and is stored as 7, 6, 8.
            const bool bTurn = m_iPrimitiveType == TRIANGLE_STRIP && (t & 1) != 0;
            drawn.m_aIndices.push_back(pCorner[bTurn ? 1 : 0]);
            drawn.m_aIndices.push_back(pCorner[bTurn ? 0 : 1]);
            drawn.m_aIndices.push_back(pCorner[2]);
            drawn.m_aTriangles.push_back(static_cast<std::int32_t>(t));
        }
    }
    drawn.m_uCount = drawn.m_aTriangles.size();
    // This is reached only when the cached result was rebuilt, so drawing an unchanged mesh again
    // does not repeat the message.
    if (drawn.m_uCount == 0 && bTriangles) {
        const char* sName = GetName();
        const std::string sLine = std::string("TsgTriMesh \"") + (sName != nullptr ? sName : "") + "\": " +
                                  std::to_string(uClaimed) +
                                  " triangles claimed, none its indices and vertices back; it draws nothing\n";
        OutputDebugStringA(sLine.c_str());
    }
    return drawn;
}

// Drops the grouping but keeps one NONE slot per corner. As the size still matches the triangle
// quantity, SumFaceNormals() takes the lists as built and adds no face; to have them rebuilt,
// m_aLists.clear() must follow, as it does in ResolveLinks().
void TsgTriMesh::FreeSmoothingLists()
{
    // The lists stay counted, each one empty.
    std::vector<std::int32_t> aSlots = std::move(m_aLists.m_aSlots);
    std::fill(aSlots.begin(), aSlots.end(), SmoothingLists::NONE);
    m_aLists.clear();
    m_aLists.m_aSlots = std::move(aSlots);
}

namespace {
// A corner read from the index array names one of uSize entries.
bool IsVertex(std::int32_t iCorner, std::size_t uSize)
{
    return static_cast<std::size_t>(iCorner) < uSize;
}
} // namespace

// Turns smoothing groups into three slots per triangle that say where its face normal goes. A
// corner in group 0 stores its own vertex index, which is not negative. A corner in another group
// stores a negative code for a key, a sum shared by vertices with the same position and group. A
// triangle with repeated corners stores NONE three times. Bad indices or missing groups throw
// std::out_of_range and leave every slot at NONE.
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
    const std::size_t uStep = m_iPrimitiveType == TRIANGLES ? 3 : 1;
    const std::int32_t* pIndex = m_spIndices ? std::as_const(*m_spIndices).GetArray().data() : nullptr;
    try {
        // This has to come before the loop, which reads corners through a raw pointer. It also
        // covers a missing index array, where the pointer is null but CornerFit() is 0, so that
        // only a mesh with no triangles gets past.
        if (uTriangles > CornerFit()) {
            throw std::out_of_range("triangle index");
        }
        // Only proper triangles read a group, so a short group array fails
        // only where one does.
        const std::size_t uGrouped = std::min(uTriangles, aGroups.size());
        // A later triangle overwrites the group of an earlier one: if vertex 4 is used by triangle
        // 0 in group 1 and by triangle 5 in group 2, it ends up with group 2. Triangle order
        // therefore affects the resulting normals.
        for (std::size_t t = 0; t < uTriangles; ++t) {
            const std::int32_t* pCorner = pIndex + t * uStep;
            const std::int32_t a = pCorner[0], b = pCorner[1], c = pCorner[2];
            if (a == b || b == c || a == c) {
                continue;
            }
            if (t >= uGrouped || !IsVertex(a, uVertices) || !IsVertex(b, uVertices) || !IsVertex(c, uVertices)) {
                throw std::out_of_range("smoothing group or vertex index");
            }
            const std::int32_t iGroup = aGroups[t];
            aKeyOf[static_cast<std::size_t>(a)] = iGroup;
            aKeyOf[static_cast<std::size_t>(b)] = iGroup;
            aKeyOf[static_cast<std::size_t>(c)] = iGroup;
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
    // One table per thread: a large mesh's first preparation then finds it
    // faulted in by an earlier mesh.
    static thread_local TsgPositionGroups::Storage s_table;
    // From here on aKeyOf holds keys instead of groups: a value of 0 or more is a key, a negative
    // one marks a vertex that sums on its own. The table reads a position for each vertex, so the
    // size checks above must come first.
    const TsgPositionGroups lookup(aP, aKeyOf, s_table);
    std::size_t uOwnSums = lookup.UnkeyedCount();
    // The loop below writes every slot once, in order: no zeroes first.
    aSlots.clear();
    aSlots.reserve(3 * uTriangles);
    // Every corner and group was checked above.
    std::vector<std::int32_t> aDirectKeyed;  // keyed corners of group-0 triangles
    for (std::size_t t = 0; t < uTriangles; ++t) {
        const std::int32_t* pCorner = pIndex + t * uStep;
        const std::int32_t a = pCorner[0], b = pCorner[1], c = pCorner[2];
        if (a == b || b == c || a == c) {
            aSlots.insert(aSlots.end(), 3, SmoothingLists::NONE);
            continue;
        }
        const auto uGroup = static_cast<std::uint32_t>(aGroups[t]);
        for (std::int32_t iCorner : {a, b, c}) {
            if (uGroup == 0) {
                aSlots.push_back(iCorner);
                // This vertex takes a key's sum, yet a face of group 0 touches it as well. Adding
                // that face to the shared sum would pass it on to the other vertices of the key,
                // so the vertex is noted to get a sum of its own.
                if (aKeyOf[static_cast<std::size_t>(iCorner)] >= 0) {
                    aDirectKeyed.push_back(iCorner);
                }
            } else {
                aSlots.push_back(SmoothingLists::SlotOfKey(
                    lookup.Find(aP[static_cast<std::size_t>(iCorner)], iCorner, uGroup)));
            }
        }
    }
    // Mixed vertices sum on their own; grouped by key for the keyed faces.
    if (!aDirectKeyed.empty()) {
        std::vector<std::int32_t> aMixedKey;
        for (std::int32_t v : aDirectKeyed) {
            // Setting the key to -1 moves the vertex to its own sum and also removes duplicates: a
            // vertex noted by several group-0 faces fails the test the second time, so it is
            // listed and counted once.
            std::int32_t& iKey = aKeyOf[static_cast<std::size_t>(v)];
            if (iKey >= 0) {
                lists.m_aMixed.push_back(v);
                aMixedKey.push_back(iKey);
                iKey = -1;
                ++uOwnSums;
            }
        }
        // A counting sort puts the mixed vertices in order of key, so that those of key k lie from
        // aStart[k] up to aStart[k + 1]. For vertices 7, 4, 9 with keys 2, 0, 2 and three keys,
        // the counts 0, 1, 0, 2 add up to starts 0, 1, 1, 3, and the sorted vertices are 4, 7, 9.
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
    lists.m_uKeys = lookup.KeyCount();
}

// Inverts the vertex-to-key map into one run of vertices per key, on the first call only. Keys 1,
// -1, 0, 1 for vertices 0 to 3 give starts 0, 1, 3 and runs 2, 0, 3, so key 1 owns vertices 0 and
// 3. Mixed vertices carry -1 in m_aSumKey, so their keys are first restored from m_aMixedStart.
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
    m_aRunStart.assign(m_uKeys + 1, 0);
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

// Turns a failed range check into false; other exceptions pass through. True does not mean that
// normals were written, because a mesh without smoothing groups or without triangles also returns
// it after doing nothing.
bool TsgTriMesh::RecomputeModelNormals()
{
    try {
        SumFaceNormals();
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

// Sums each face's cross product into the normals of its corners. The result is not normalised,
// and larger faces weigh more, as the cross product's length is twice the face's area: edges
// (2,0,0) and (0,3,0) give (0,0,6) for an area of 3.
void TsgTriMesh::SumFaceNormals()
{
    if (!IsFilled(m_spSmoothingGroups.Get())) {
        return;
    }
    // Only a change in the number of triangles triggers a rebuild. Moved positions need none to be
    // summed again, but they are summed with the old grouping; after changing groups or indices at
    // the same count, call BuildSmoothingLists() first.
    if (m_aLists.size() != static_cast<std::size_t>(std::max(m_iTriangleQuantity, 0))) {
        BuildSmoothingLists();
    }
    if (!HasTriangles()) {
        return;
    }
    const SmoothingLists& lists = m_aLists;
    const std::size_t uVertices = static_cast<std::size_t>(std::max(m_iVertexQuantity, 0));
    // A new array whose every vertex takes a key's sum is written once, at
    // the end, with no zeroes first.
    const bool bNew = !IsFilled(m_spNormals.Get());
    const bool bWriteOnce = bNew && lists.m_uOwnSums == 0 && lists.m_aSumKey.size() >= uVertices;
    if (bNew) {
        m_spNormals = new TsgSmartVector3fDataContainer(bWriteOnce ? 0 : m_iVertexQuantity);
    }
    auto& aN = m_spNormals->GetArray();
    static const std::vector<TsgVector3f> s_aEmpty;
    const auto& aP = IsFilled(m_spVertices.Get()) ? m_spVertices->GetArray() : s_aEmpty;
    if (!bWriteOnce && aN.size() < uVertices) {
        throw std::out_of_range("normal index");
    }
    // Vertices that take a key's sum are written once, at the end; the
    // others sum on their own from 0.
    const TsgVector3f vZero{0.0f, 0.0f, 0.0f};
    // The lists may cover fewer vertices than the mesh has, for instance none after
    // FreeSmoothingLists(). Vertices past uKeyed have no key to take a sum from, so they are set
    // to zero below and change only through direct or mixed additions.
    const std::size_t uKeyed = std::min(lists.m_aSumKey.size(), uVertices);
    for (std::size_t v = 0; v < uKeyed && lists.m_uOwnSums != 0; ++v) {
        if (lists.m_aSumKey[v] < 0) {
            aN[v] = vZero;
        }
    }
    if (!bWriteOnce) {
        std::fill(aN.begin() + static_cast<std::ptrdiff_t>(uKeyed),
                  aN.begin() + static_cast<std::ptrdiff_t>(uVertices), vZero);
    }
    // A face adds its normal once per corner to the corner's key sum, which
    // every vertex of the key then takes: the same additions in the same
    // order as adding to each vertex of the list.
    std::vector<TsgVector3f>& aSum = m_aLists.m_aKeySum;
    aSum.assign(lists.m_uKeys, vZero);
    const bool bMixed = !lists.m_aMixed.empty();
    const std::size_t uTriangles = lists.size();
    // The index array may have changed since the lists were built: its
    // length is checked here once, each corner against the positions.
    const std::size_t uFit = std::min(uTriangles, CornerFit());
    const std::size_t uStep = m_iPrimitiveType == TRIANGLES ? 3 : 1;
    const std::int32_t* pIndex = uFit == 0 ? nullptr : std::as_const(*m_spIndices).GetArray().data();
    const std::int32_t* pSlots = lists.m_aSlots.data();
    try {
        for (std::size_t t = 0; t < uFit; ++t, pSlots += 3) {
            // Testing the first slot is enough, because a skipped triangle has NONE in all three.
            if (pSlots[0] == SmoothingLists::NONE) {
                continue;
            }
            const std::int32_t* pCorner = pIndex + t * uStep;
            const std::int32_t a = pCorner[0], b = pCorner[1], c = pCorner[2];
            if (!IsVertex(a, aP.size()) || !IsVertex(b, aP.size()) || !IsVertex(c, aP.size())) {
                throw std::out_of_range("vertex index");
            }
            const TsgVector3f& pa = aP[static_cast<std::size_t>(a)];
            TsgVector3f e1 = aP[static_cast<std::size_t>(b)] - pa;
            TsgVector3f e2 = aP[static_cast<std::size_t>(c)] - pa;
            // Odd strip triangles wind the other way. Swapping the edges negates the cross
            // product, so their normals point to the same side as those of their neighbours.
            if (m_iPrimitiveType == TRIANGLE_STRIP && (t & 1) != 0) {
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
                // No vertex takes this corner's sum, so the corner adds nothing; the other two
                // corners of the face still count.
                if (iKey < 0) {
                    continue;
                }
                const auto uKey = static_cast<std::size_t>(iKey);
                aSum[uKey] += n;
                // Mixed vertices do not copy the key's sum at the end, so each keyed face must be
                // added to them here, next to the group-0 faces they receive through their direct
                // slots.
                if (bMixed) {
                    for (std::uint32_t u = lists.m_aMixedStart[uKey]; u != lists.m_aMixedStart[uKey + 1]; ++u) {
                        aN.at(static_cast<std::size_t>(lists.m_aMixed[u])) += n;
                    }
                }
            }
        }
        // Triangles the index array no longer reaches are an error only if they were to add a
        // normal. pSlots carries on from where the loop above stopped, so the two loops together
        // pass over each triangle once.
        for (std::size_t t = uFit; t < uTriangles; ++t, pSlots += 3) {
            if (pSlots[0] != SmoothingLists::NONE) {
                throw std::out_of_range("triangle index");
            }
        }
    } catch (...) {
        if (bWriteOnce) {
            // What a new array holds when a face fails: zeroes.
            aN.resize(uVertices);
        }
        throw;
    }
    if (bWriteOnce) {
        // The array was created with no entries, so appending in vertex order puts each sum at its
        // vertex's index.
        aN.reserve(uVertices);
        for (std::size_t v = 0; v < uVertices; ++v) {
            const std::int32_t iKey = lists.m_aSumKey[v];
            aN.push_back(iKey >= 0 ? aSum[static_cast<std::size_t>(iKey)] : vZero);
        }
        return;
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
    // Normals that are already present are kept. If the build throws, it has still left a full set
    // of NONE slots, so the recompute that follows finds the expected size, does not build again
    // and writes zeroes.
    if (IsFilled(m_spSmoothingGroups.Get()) && !IsFilled(m_spNormals.Get())) {
        // A mesh made in code may not fit its arrays: it keeps empty lists
        // and zero normals rather than fail the stream's preparation.
        try {
            BuildSmoothingLists();
        } catch (const std::out_of_range&) {
        }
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

// Intersects a ray with a triangle from either side, and writes the outputs only on a hit. The
// range tests are made on values still scaled by the determinant, so a miss costs no division.
// With p0 (0,0,0), p1 (4,0,0), p2 (0,4,0), origin (1,1,5) and direction (0,0,-1), the determinant
// is -16, fU and fV are 4 and fTau is 80. That gives fT 5 and weights 0.5, 0.25, 0.25.
bool intersectRayTriangle(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, const TsgVector3f& p0,
                          const TsgVector3f& p1, const TsgVector3f& p2, float& fT, float& fW0, float& fW1, float& fW2)
{
    const TsgVector3f e1 = p1 - p0;
    const TsgVector3f e2 = p2 - p0;
    const TsgVector3f n = e1.Cross(e2);
    const float fDet = n.Dot(vDirection);
    // A determinant near 0 means that the ray runs along the plane or that the triangle has almost
    // no area. The limit is absolute, so it also depends on the triangle's size and the
    // direction's length.
    if (fDet >= -1e-6f && fDet <= 1e-6f) {
        return false;
    }
    // Folding the sign into each term lets the same comparisons serve front and back faces.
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
    // A negative value puts the plane behind the origin. fT counts in lengths of vDirection, so it
    // is a distance only when the direction has unit length.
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

// Appends one record per triangle hit, in triangle order and not sorted by distance; records
// already in aResults stay.
void TsgTriMesh::Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults)
{
    // The triangles the draw takes, no others.
    const DrawnTriangles& drawn = GetDrawnTriangles();
    // A count above 0 also means that both the index and position arrays exist, which the
    // dereferences below rely on.
    if (drawn.GetCount() == 0) {
        return;
    }
    const std::vector<TsgVector3f>& aP = std::as_const(*m_spVertices).GetArray();
    const bool bWorld = HasWorldSpaceVertices();
    // The ray is moved into model space, so the positions need no transforming. Dividing the
    // direction by the scale as well keeps fT equal to that of the world ray: at scale 2, a
    // distance of 10 becomes 5 while a unit direction becomes 0.5 long, and fT is still 10.
    const TsgVector3f vO = bWorld ? vOrigin : m_mWorldRotate.TransposeTimes(vOrigin - m_vWorldTranslate) / m_fWorldScale;
    const TsgVector3f vD = bWorld ? vDirection : m_mWorldRotate.TransposeTimes(vDirection) / m_fWorldScale;
    const auto test = [&](std::int32_t iTriangle, const std::int32_t* pCorner) {
        float fT, fW0, fW1, fW2;
        if (intersectRayTriangle(vO, vD, aP[static_cast<std::size_t>(pCorner[0])],
                                 aP[static_cast<std::size_t>(pCorner[1])], aP[static_cast<std::size_t>(pCorner[2])], fT,
                                 fW0, fW1, fW2)) {
            aResults.push_back(std::make_unique<PickRecord>(this, fT, iTriangle, fW0, fW1, fW2));
        }
    };
    // Corners in the mesh's order, so the weights follow the stored corners.
    const std::int32_t* pIndex = std::as_const(*m_spIndices).GetArray().data();
    const std::size_t uStep = m_iPrimitiveType == TRIANGLES ? 3 : 1;
    if (drawn.IsWhole()) {
        for (std::int32_t i = 0; i < m_iTriangleQuantity; ++i) {
            test(i, pIndex + static_cast<std::size_t>(i) * uStep);
        }
        return;
    }
    for (std::int32_t iTriangle : drawn.GetTriangles()) {
        test(iTriangle, pIndex + static_cast<std::size_t>(iTriangle) * uStep);
    }
}

void TsgTriMesh::Draw(TsgRenderer* pRenderer)
{
    PrepareDraw(pRenderer);
    if (pRenderer != nullptr) {
        pRenderer->DrawTriMesh(this);
    }
}

// The clone is handed the same containers, not copies of their contents. The constructor takes no
// primitive type, so it is set afterwards; without it, the shared indices could be read with the
// wrong layout. The smoothing lists are not passed on, so the clone builds its own when it needs
// them.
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

// Reads the fields in the order Save() writes them: triangle quantity, primitive type, index link,
// smoothing group link. ResolveLinks() takes the two links back in that same order, so a change to
// one of the three methods must be made in all of them.
void TsgTriMesh::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::Load(stream, pLink);
    m_iTriangleQuantity = stream.ReadI32();
    m_iPrimitiveType = stream.ReadI32();
    // What backs the count is checked in the link pass (tsg_stream.h).
    if (m_iTriangleQuantity < 0) {
        stream.SetError();
    }
    stream.AddCountedLink<TsgSmartIntDataContainer>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    stream.AddCountedLink<TsgSmartIntDataContainer>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
}

void TsgTriMesh::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::ResolveLinks(stream, pLink);
    m_spIndices = stream.GetCountedFromMapAs<TsgSmartIntDataContainer>(pLink);
    m_spSmoothingGroups = stream.GetCountedFromMapAs<TsgSmartIntDataContainer>(pLink);
    // Readers take what each array holds, so a count past every array is
    // clamped to them rather than refused: the smoothing lists, the
    // normals and the controllers size by these.
    m_iVertexQuantity = TsgStream::BackedCount(m_iVertexQuantity, GetMostHeld());
    const std::int64_t iGroups = IsFilled(m_spSmoothingGroups.Get()) ? m_spSmoothingGroups->GetCount() : 0;
    // The larger of the two backings sets the limit: a list with 12 indices backs 4 triangles, and
    // with 6 smoothing groups a claim of 10 becomes 6. CornerFit() depends on the primitive type,
    // which Load() has already read.
    m_iTriangleQuantity =
        TsgStream::BackedCount(m_iTriangleQuantity, std::max(static_cast<std::int64_t>(CornerFit()), iGroups));
    // Clearing after freeing brings the size to 0, so that the next normal computation builds
    // lists from the arrays just linked.
    FreeSmoothingLists();
    m_aLists.clear();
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
    // The normals go back before the result is looked at, so the early return below cannot lose
    // them.
    if (bDetach) {
        m_spNormals = spNormals;
    }
    if (!bCollected) {
        return false;
    }
    if (IsFilled(m_spIndices.Get())) {
        stream.Collect(m_spIndices.Get());
    }
    if (IsFilled(m_spSmoothingGroups.Get())) {
        stream.Collect(m_spSmoothingGroups.Get());
    }
    return true;
}

// Detaches the normals under the same condition as CollectForSave(); the two must agree, or a link
// would be written for an array that was not collected. The mesh has no normals while the base
// class writes, so despite the const nothing else may read them during a save.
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
    // Four fields of 4 bytes each: the triangle quantity, the primitive type and two links. This
    // must change along with Save().
    return TsgGeometry::GetStreamedSize() + 16;
}

std::size_t TsgTriMesh::GetHeapSize() const
{
    return TsgGeometry::GetHeapSize() + (sizeof(TsgTriMesh) - sizeof(TsgGeometry));
}

// The table follows the order of OpenGL's primitive constants, where GL_POINTS is 0 and GL_POLYGON
// is 9, so the type serves directly as an index.
const char* TsgTriMesh::GetPrimitiveName(std::int32_t iType)
{
    static const char* const s_aNames[] = {"POINTS",         "LINES",        "LINE_LOOP", "LINE_STRIP", "TRIANGLES",
                                           "TRIANGLE_STRIP", "TRIANGLE_FAN", "QUADS",     "QUAD_STRIP", "POLYGON"};
    return iType >= 0 && iType < 10 ? s_aNames[iType] : "UNKNOWN";
}

// Without bFull this returns only a node that calls ExpandStringTree() when it is opened. With
// bFull it holds three strings and one to three children, the base geometry first. The child count
// given to the constructor must match the SetChild() calls below.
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
    // The 2 extra bytes are for the space and the terminating null: a label of 16 characters and
    // "TRIANGLES" with 9 take 27 bytes.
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
    // The qualified call bypasses virtual dispatch, so a node made for this class expands to this
    // class's part even if the object is of a derived type. An object that is not a TsgTriMesh
    // gives a null tree.
    return pMesh == nullptr ? nullptr : pMesh->TsgTriMesh::BuildStringTree(bFull);
}
