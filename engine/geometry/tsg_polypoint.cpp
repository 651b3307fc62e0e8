/*
 * Draws, measures, saves and loads a point set and keeps the index sequence 0 .. n - 1 that goes
 * with it. A set built in code makes its own sequence in BuildIndices. A loaded one gets it in two
 * steps: Load reads the counts, then ResolveLinks checks the containers and takes the load's
 * shared sequence. GetIndices cuts either kind to the current vertex quantity.
 */
#include "engine/geometry/tsg_polypoint.h"

#include <algorithm>
#include <numeric>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"

TsgPolypoint::TsgPolypoint() = default;

TsgPolypoint::TsgPolypoint(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                           TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                           TsgSmartVector2fDataContainer* pTex0)
    : TsgGeometry(iVertexQuantity, pVertices, pNormals, pColors, pTex0, new TsgSmartVector2fDataContainer,
                  new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer,
                  new TsgSmartVector2fDataContainer, nullptr, nullptr, nullptr, nullptr),
      m_iActiveQuantity(iVertexQuantity)
{
    BuildIndices();
}

TsgPolypoint::~TsgPolypoint() = default;

const TsgTypeRecord* TsgPolypoint::getTypeRecord() const
{
    return &TsgTypeOf<TsgPolypoint>;
}

void TsgPolypoint::BuildIndices()
{
    // A negative quantity becomes 0 here; cast directly to std::size_t it would ask for an
    // enormous array.
    const auto uCount = static_cast<std::size_t>(std::max(m_iVertexQuantity, 0));
    auto spIndices = std::make_shared<std::vector<std::int32_t>>(uCount);
    std::iota(spIndices->begin(), spIndices->end(), 0);
    // A new array replaces the old one instead of being written into it, because others may hold
    // the old one.
    m_spIndices = std::move(spIndices);
}

std::span<const std::int32_t> TsgPolypoint::GetIndices() const
{
    if (!m_spIndices) {
        return {};
    }
    // The shared sequence can be longer than this set: with 10 entries and 4 vertices the span
    // covers the first 4.
    const auto uCount = std::min(m_spIndices->size(), static_cast<std::size_t>(std::max(m_iVertexQuantity, 0)));
    return {m_spIndices->data(), uCount};
}

void TsgPolypoint::SetActiveQuantity(std::int32_t iActive)
{
    // The inner max keeps the upper bound at 0 or more, since std::clamp is undefined when it lies
    // below the lower one.
    m_iActiveQuantity = std::clamp(iActive, 0, std::max(m_iVertexQuantity, 0));
}

void TsgPolypoint::Draw(TsgRenderer* pRenderer)
{
    PrepareDraw(pRenderer);
    if (pRenderer != nullptr) {
        pRenderer->DrawPolypoint(this);
    }
}

void TsgPolypoint::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::Load(stream, pLink);
    m_iActiveQuantity = stream.ReadI32();
    // The link pass holds the count against the positions.
    if (m_iVertexQuantity < 0) {
        m_iVertexQuantity = 0;
    }
    // Runs after the base has read the vertex quantity, which is the limit: a stored active count
    // of 12 with 8 vertices becomes 8.
    SetActiveQuantity(m_iActiveQuantity);
}

void TsgPolypoint::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::ResolveLinks(stream, pLink);
    // Positions or containers shorter than the count fail the load, before
    // a claim takes memory. The indices are the first n of the load's one
    // shared sequence.
    if (!ContainersFitVertexQuantity(true)) {
        // On this path no sequence is taken, so GetIndices keeps returning what was there before.
        stream.SetError();
        return;
    }
    m_spIndices = stream.GetSharedSequence(m_iVertexQuantity);
}

void TsgPolypoint::Save(TsgStream& stream) const
{
    TsgGeometry::Save(stream);
    stream.WriteI32(m_iActiveQuantity);
}

std::size_t TsgPolypoint::GetStreamedSize() const
{
    return TsgGeometry::GetStreamedSize() + 4;
}

std::size_t TsgPolypoint::GetHeapSize() const
{
    return TsgGeometry::GetHeapSize() + (sizeof(TsgPolypoint) - sizeof(TsgGeometry)) + 4 * GetIndices().size();
}

TsgStringTreePtr TsgPolypoint::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgPolypoint::ExpandStringTree, this, &TsgTypeOf<TsgPolypoint>);
    }
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_iActiveQuantity, "active = "));
    pTree->SetChild(0, TsgGeometry::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgPolypoint::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    TsgPolypoint* pPoints = TsgObject::CastTo<TsgPolypoint>(pObject);
    // The qualified call bypasses virtual dispatch, so a derived object's node for this part shows
    // this part and not the derived tree again.
    return pPoints == nullptr ? nullptr : pPoints->TsgPolypoint::BuildStringTree(bFull);
}
