/*
 * Turns a list of corners into a triangle fan mesh and passes streaming, searching and string
 * trees on to that mesh. The mesh is the single piece of state besides the base object's, and it
 * may be absent, so the methods that use it test for it first. After a load it is there only once
 * ResolveLinks has run, as Load merely registers the link.
 */
#include "engine/geometry/tsg_screen_polygon.h"

#include <cstring>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"

TsgScreenPolygon::TsgScreenPolygon() = default;

TsgScreenPolygon::TsgScreenPolygon(std::int32_t iCornerQuantity, TsgSmartVector3fDataContainer* pPositions,
                                   TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                                   TsgSmartVector2fDataContainer* pTex0, TsgSmartVector2fDataContainer* pTex1,
                                   TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                                   TsgSmartVector2fDataContainer* pBumpTex)
{
    // Three indices per triangle must stay countable.
    if (iCornerQuantity < 3 || iCornerQuantity > INT32_MAX / 3) {
        // The containers were handed over counted: take and let go of them,
        // so that new ones are not left behind.
        [[maybe_unused]] const TsgSmartPointer<TsgObject> aspGiven[] = {pPositions, pNormals, pColors, pTex0,
                                                                        pTex1,      pTex2,    pTex3,   pBumpTex};
        // The array's smart pointers drop their references on this return, which frees containers
        // nobody else holds.
        return;
    }
    // Five corners give 3 triangles and 9 indices: 0 1 2, 0 2 3, 0 3 4.
    const std::int32_t iTriangles = iCornerQuantity - 2;
    auto* pIndices = new TsgSmartIntDataContainer(3 * iTriangles);
    auto& aIndex = pIndices->GetArray();
    for (std::int32_t k = 0; k < iTriangles; ++k) {
        const auto u = 3 * static_cast<std::size_t>(k);
        aIndex[u] = 0;
        aIndex[u + 1] = k + 1;
        aIndex[u + 2] = k + 2;
    }
    m_spMesh = new TsgTriMesh(iCornerQuantity, pPositions, pNormals, pColors, pTex0, iTriangles, pIndices, pTex1,
                              pTex2, pTex3, pBumpTex, nullptr, nullptr, new TsgSmartIntDataContainer);
}

TsgScreenPolygon::~TsgScreenPolygon()
{
    m_spMesh = nullptr;
}

const TsgTypeRecord* TsgScreenPolygon::getTypeRecord() const
{
    return &TsgTypeOf<TsgScreenPolygon>;
}

void TsgScreenPolygon::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    stream.AddCountedLink<TsgTriMesh>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
}

void TsgScreenPolygon::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    // Matches the link registered in Load; both passes call the base first, so the links are
    // handled in the same order.
    m_spMesh = stream.GetCountedFromMapAs<TsgTriMesh>(pLink);
}

bool TsgScreenPolygon::CollectForSave(TsgStream& stream)
{
    // When the base returns false, the mesh is not collected either.
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    if (m_spMesh) {
        stream.Collect(m_spMesh.Get());
    }
    return true;
}

void TsgScreenPolygon::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteLink(m_spMesh.Get());
}

std::size_t TsgScreenPolygon::GetStreamedSize() const
{
    // The 4 bytes are the mesh link, counted with or without a mesh because Save writes the link
    // in both cases.
    return TsgObject::GetStreamedSize() + 4;
}

std::size_t TsgScreenPolygon::GetHeapSize() const
{
    // Counts the pointer alone; the mesh's own memory is not included.
    return TsgObject::GetHeapSize() + sizeof(m_spMesh);
}

TsgObject* TsgScreenPolygon::FindByName(const char* sName)
{
    if (TsgObject* pFound = TsgObject::FindByName(sName)) {
        return pFound;
    }
    return m_spMesh ? m_spMesh->FindByName(sName) : nullptr;
}

void TsgScreenPolygon::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgObject::CollectNamed(sName, aFound);
    // Unlike FindByName, which stops at the first match, this adds the mesh's matches to the
    // polygon's own.
    if (m_spMesh) {
        m_spMesh->CollectByName(sName, aFound);
    }
}

TsgStringTreePtr TsgScreenPolygon::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgScreenPolygon::ExpandStringTree, this,
                                               &TsgTypeOf<TsgScreenPolygon>);
    }
    // The child count must agree with the SetChild calls below: a second child exists only with a
    // mesh.
    auto pTree = std::make_unique<TsgStringTree>(1, 0, m_spMesh ? 2 : 1, 0);
    pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    if (m_spMesh) {
        pTree->SetChild(1, m_spMesh->BuildStringTree(false));
    }
    return pTree;
}

TsgStringTreePtr TsgScreenPolygon::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    TsgScreenPolygon* pPolygon = TsgObject::CastTo<TsgScreenPolygon>(pObject);
    // Qualified so that an object of a derived class expands to this class's part only.
    return pPolygon == nullptr ? nullptr : pPolygon->TsgScreenPolygon::BuildStringTree(bFull);
}
