/*
 * Carries what Bezier patches of each shape share: the owned index array, its stream format, and
 * the checks made before tessellation. Subclasses supply grid counts through CountGrid and the
 * number of indices they read through GetLayoutSize; IsLevelValid and Fits turn these into yes or
 * no answers. A caller needs both answers before it calls tessellatePatch.
 */
#include "engine/geometry/tsg_bezier_patch.h"

#include <cstring>
#include <limits>
#include <string>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"

TsgBezierPatch::TsgBezierPatch() = default;

TsgBezierPatch::TsgBezierPatch(std::int32_t iDegree, std::int32_t iIndexQuantity, std::int32_t* aiIndex)
    : m_iDegree(iDegree), m_iIndexQuantity(iIndexQuantity), m_aiIndex(aiIndex)
{
}

TsgBezierPatch::~TsgBezierPatch() = default;

const TsgTypeRecord* TsgBezierPatch::getTypeRecord() const
{
    return &TsgTypeOf<TsgBezierPatch>;
}

void TsgBezierPatch::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    m_iDegree = stream.ReadI32();
    m_iIndexQuantity = stream.ReadI32();
    m_aiIndex.reset();
    // Multiplied in 64 bits so that a huge count cannot wrap before it is compared with the bytes
    // left: 0x40000000 indices need 4 GiB, which would be 0 in 32 bits.
    const std::int64_t iBytes = 4 * static_cast<std::int64_t>(m_iIndexQuantity);
    if (m_iIndexQuantity < 0 || iBytes > stream.GetBytesLeft() || m_iIndexQuantity < GetLayoutSize()) {
        stream.SetError();
        // The array is already released, so the count must return to 0: Save and the size methods
        // go by the count alone.
        m_iIndexQuantity = 0;
        return;
    }
    if (m_iIndexQuantity > 0) {
        m_aiIndex.reset(new std::int32_t[static_cast<std::size_t>(m_iIndexQuantity)]);
        for (std::int32_t i = 0; i < m_iIndexQuantity; ++i) {
            m_aiIndex[static_cast<std::size_t>(i)] = stream.ReadI32();
        }
    }
}

void TsgBezierPatch::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteI32(m_iDegree);
    stream.WriteI32(m_iIndexQuantity);
    for (std::int32_t i = 0; i < m_iIndexQuantity; ++i) {
        stream.WriteI32(m_aiIndex[static_cast<std::size_t>(i)]);
    }
}

std::size_t TsgBezierPatch::GetStreamedSize() const
{
    // The 8 bytes are the degree and the index count; this sum must change together with Save.
    return TsgObject::GetStreamedSize() + 8 + 4 * static_cast<std::size_t>(m_iIndexQuantity);
}

std::size_t TsgBezierPatch::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgBezierPatch) + 4 * static_cast<std::size_t>(m_iIndexQuantity) +
           (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

bool TsgBezierPatch::IsLevelValid(std::int32_t iLevel) const
{
    // Bounds the shift in CountGrid and keeps its 64-bit products exact. The tighter limit comes
    // from the counts below: a rectangle at level 15 would have 2 * 32768 * 32768 = 2147483648
    // triangles, one more than fits, so level 14 is its highest.
    if (iLevel < 0 || iLevel > 30) {
        return false;
    }
    std::int64_t iVertices = 0;
    std::int64_t iTriangles = 0;
    CountGrid(iLevel, iVertices, iTriangles);
    const std::int64_t iMax = std::numeric_limits<std::int32_t>::max();
    return iVertices >= 0 && iVertices <= iMax && iTriangles >= 0 && iTriangles <= iMax;
}

bool TsgBezierPatch::Fits(std::int32_t iControlCount) const
{
    // Only the indices the layout reads are checked; surplus entries may hold anything. A layout
    // size of 0 never fits.
    const std::int32_t iNeeded = GetLayoutSize();
    if (iNeeded <= 0 || m_iIndexQuantity < iNeeded || !m_aiIndex) {
        return false;
    }
    for (std::int32_t i = 0; i < iNeeded; ++i) {
        const std::int32_t iIndex = m_aiIndex[static_cast<std::size_t>(i)];
        if (iIndex < 0 || iIndex >= iControlCount) {
            return false;
        }
    }
    return true;
}

TsgStringTreePtr TsgBezierPatch::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBezierPatch::ExpandStringTree, this, &TsgTypeOf<TsgBezierPatch>);
    }
    auto pTree = std::make_unique<TsgStringTree>(4, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgBezierPatch>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_iDegree, "degree ="));
    pTree->SetString(2, TsgFormatInt(m_iIndexQuantity, "index quantity ="));
    std::string sIndices;
    for (std::int32_t i = 0; i < m_iIndexQuantity; ++i) {
        sIndices += std::to_string(m_aiIndex[static_cast<std::size_t>(i)]);
    }
    pTree->SetString(3, TsgFormatString("indices =", sIndices.c_str()));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgBezierPatch::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    TsgBezierPatch* pPatch = TsgObject::CastTo<TsgBezierPatch>(pObject);
    // The qualified call skips virtual dispatch, so a derived patch gets its node for this level.
    // A virtual call would start again at the most derived class and never reach the base part.
    return pPatch == nullptr ? nullptr : pPatch->TsgBezierPatch::BuildStringTree(bFull);
}

TsgStringTreePtr TsgBuildPatchLevelTree(TsgObject* pObject, const TsgTypeRecord* pRecord,
                                        TsgStringTreeBuilder pBaseBuilder, const TsgTypeRecord* pBaseRecord)
{
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(pRecord->GetName(), pObject->GetName()));
    pTree->SetChild(0, std::make_unique<TsgStringTree>(pBaseBuilder, pObject, pBaseRecord));
    return pTree;
}
