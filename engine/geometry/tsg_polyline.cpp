#include "engine/geometry/tsg_polyline.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"

TsgPolyline::TsgPolyline() = default;

TsgPolyline::TsgPolyline(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                         TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                         TsgSmartVector2fDataContainer* pTex0, bool bClosed)
    : TsgGeometry(iVertexQuantity, pVertices, pNormals, pColors, pTex0, new TsgSmartVector2fDataContainer,
                  new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer,
                  new TsgSmartVector2fDataContainer, nullptr, nullptr, nullptr, nullptr),
      m_bClosed(bClosed),
      m_iActiveQuantity(iVertexQuantity)
{
    BuildIndices();
}

TsgPolyline::~TsgPolyline()
{
    m_spIndices = nullptr;
}

const TsgTypeRecord* TsgPolyline::getTypeRecord() const
{
    return &TsgTypeOf<TsgPolyline>;
}

void TsgPolyline::BuildIndices()
{
    m_spIndices = new TsgSmartIntDataContainer(m_iVertexQuantity);
    auto& aIndex = m_spIndices->GetArray();
    std::iota(aIndex.begin(), aIndex.end(), 0);
}

void TsgPolyline::SetData(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                          TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                          TsgSmartVector2fDataContainer* pTex0, bool bClosed)
{
    TsgGeometry::SetData(iVertexQuantity, pVertices, pNormals, pColors, pTex0, new TsgSmartVector2fDataContainer,
                         new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer,
                         new TsgSmartVector2fDataContainer);
    m_bClosed = bClosed;
    BuildIndices();
}

void TsgPolyline::GetSegment(std::int32_t iSegment, TsgVector3f& vStart, TsgVector3f& vEnd) const
{
    static const std::vector<TsgVector3f> s_aEmpty;
    const auto& aP = m_spVertices ? m_spVertices->GetArray() : s_aEmpty;
    if (iSegment < 0) {
        throw std::out_of_range("segment index");
    }
    const auto uStart = static_cast<std::size_t>(iSegment);
    const std::size_t uEnd = m_bClosed && iSegment == m_iVertexQuantity - 1 ? 0 : uStart + 1;
    vStart = aP.at(uStart);
    vEnd = aP.at(uEnd);
}

namespace {
// Away from the bend at p: the reversed sum of the unit directions to the
// two neighbours, normalised; zero on a straight run.
TsgVector3f bendNormal(const TsgVector3f& vPrevious, const TsgVector3f& p, const TsgVector3f& vNext)
{
    TsgVector3f vToPrevious = vPrevious - p;
    TsgVector3f vToNext = vNext - p;
    vToPrevious.Normalize();
    vToNext.Normalize();
    TsgVector3f n = (vToPrevious + vToNext) * -1.0f;
    n.Normalize();
    return n;
}
} // namespace

bool TsgPolyline::RecomputeModelNormals()
{
    // A line without normals, or too short or too long for its arrays, has
    // nothing to recompute.
    const std::int32_t n = m_iVertexQuantity;
    if (n < 2 || !m_spVertices || !m_spNormals) {
        return true;
    }
    const auto& aP = m_spVertices->GetArray();
    auto& aN = m_spNormals->GetArray();
    const auto uLast = static_cast<std::size_t>(n - 1);
    // Every access below is inside [0, n), so checking the ends covers them.
    if (aP.size() <= uLast || aN.size() <= uLast) {
        return false;
    }
    for (std::size_t i = 1; i < uLast; ++i) {
        aN[i] = bendNormal(aP[i - 1], aP[i], aP[i + 1]);
    }
    if (m_bClosed) {
        aN[0] = bendNormal(aP[uLast], aP[0], aP[1]);
        aN[uLast] = bendNormal(aP[uLast - 1], aP[uLast], aP[0]);
    } else if (n == 2) {
        // No interior vertex to copy from.
        aN[0] = TsgVector3f{0.0f, 0.0f, 0.0f};
        aN[1] = TsgVector3f{0.0f, 0.0f, 0.0f};
    } else {
        aN[0] = aN[1];
        aN[uLast] = aN[uLast - 1];
    }
    return true;
}

void TsgPolyline::Draw(TsgRenderer* pRenderer)
{
    PrepareDraw(pRenderer);
    if (pRenderer != nullptr) {
        pRenderer->DrawPolyline(this);
    }
}

void TsgPolyline::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::Load(stream, pLink);
    m_bClosed = stream.ReadU8() != 0;
    // The link pass holds the count against the positions.
    if (m_iVertexQuantity < 0) {
        m_iVertexQuantity = 0;
    }
    SetActiveQuantity(stream.ReadI32());
}

void TsgPolyline::SetActiveQuantity(std::int32_t iActive)
{
    m_iActiveQuantity = std::clamp(iActive, 0, std::max(m_iVertexQuantity, 0));
}

void TsgPolyline::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::ResolveLinks(stream, pLink);
    // The indices only for positions that are there: a claim alone must
    // not take memory.
    if (!ContainersFitVertexQuantity(true)) {
        stream.SetError();
        return;
    }
    // Shared with the load's other lines, whatever their counts, so lines
    // that all link one set of positions do not each take its size: this
    // line's indices are its first vertex-quantity entries.
    m_spIndices = stream.GetSharedIndexContainer(m_iVertexQuantity);
}

void TsgPolyline::Save(TsgStream& stream) const
{
    TsgGeometry::Save(stream);
    stream.WriteU8(m_bClosed ? 1 : 0);
    stream.WriteI32(m_iActiveQuantity);
}

std::size_t TsgPolyline::GetStreamedSize() const
{
    return TsgGeometry::GetStreamedSize() + 5;
}

std::size_t TsgPolyline::GetHeapSize() const
{
    const std::size_t uIndices = m_iVertexQuantity > 0 ? 4 * static_cast<std::size_t>(m_iVertexQuantity) : 0;
    return TsgGeometry::GetHeapSize() + (sizeof(TsgPolyline) - sizeof(TsgGeometry)) + uIndices;
}

TsgStringTreePtr TsgPolyline::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgPolyline::ExpandStringTree, this, &TsgTypeOf<TsgPolyline>);
    }
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
    pTree->SetString(1, TsgFormatBool(m_bClosed, "closed ="));
    pTree->SetChild(0, TsgGeometry::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgPolyline::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    TsgPolyline* pLine = TsgObject::CastTo<TsgPolyline>(pObject);
    return pLine == nullptr ? nullptr : pLine->TsgPolyline::BuildStringTree(bFull);
}
