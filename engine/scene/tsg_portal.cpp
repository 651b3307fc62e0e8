/*
 * Carries a convex polygon through streaming, world placement and use as a view clip. World
 * vertices come from the model vertices and are not streamed, so a portal must be placed with
 * UpdateWorldVertices before OpenView can clip against where it really stands. OpenView and
 * CloseView form a pair around the draw of the region beyond: the first adds planes to the camera,
 * the second takes as many off again.
 */
#include "engine/scene/tsg_portal.h"

#include <cstring>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_convex_region.h"

// The world copy reads m_avModel, not the moved-from parameter, which works because m_avModel is
// declared first. Both arrays must keep the same length.
TsgPortal::TsgPortal(std::vector<TsgVector3f> avModelVertices, TsgConvexRegion* pAdjacent, bool bOpen)
    : m_avModel(std::move(avModelVertices)), m_avWorld(m_avModel), m_pAdjacent(pAdjacent), m_uOpen(bOpen ? 1 : 0)
{
}

const TsgTypeRecord* TsgPortal::getTypeRecord() const { return &TsgTypeOf<TsgPortal>; }

void TsgPortal::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    const std::int32_t iCount = stream.ReadCount(12);
    m_avModel.assign(static_cast<std::size_t>(iCount), TsgVector3f());
    for (TsgVector3f& v : m_avModel) {
        v.x = stream.ReadF32();
        v.y = stream.ReadF32();
        v.z = stream.ReadF32();
    }
    m_avWorld = m_avModel;
    m_uOpen = stream.ReadU8() != 0 ? 1 : 0;
    // Only the id is known here; ResolveLinks takes ids back in the order they were added, so the
    // base class must come first in both.
    pLink->AddId(stream.ReadU32());
}

void TsgPortal::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    m_pAdjacent = stream.GetFromMapAs<TsgConvexRegion>(pLink->GetNextId());
}

bool TsgPortal::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    if (m_pAdjacent != nullptr) {
        stream.Collect(m_pAdjacent);
    }
    return true;
}

void TsgPortal::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteI32(GetVertexCount());
    for (const TsgVector3f& v : m_avModel) {
        stream.WriteF32(v.x);
        stream.WriteF32(v.y);
        stream.WriteF32(v.z);
    }
    stream.WriteU8(m_uOpen);
    stream.WriteLink(m_pAdjacent);
}

// The 9 bytes are the vertex count (4), the open flag (1) and the region link (4). A portal of
// four vertices adds 9 + 48 = 57 to the base size.
std::size_t TsgPortal::GetStreamedSize() const { return TsgObject::GetStreamedSize() + 9 + 12 * m_avModel.size(); }

std::size_t TsgPortal::GetHeapSize() const
{
    return TsgObject::GetHeapSize() + (sizeof(TsgPortal) - sizeof(TsgObject)) +
           2 * m_avModel.size() * sizeof(TsgVector3f);
}

TsgStringTreePtr TsgPortal::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgPortal::ExpandStringTree, this, &TsgTypeOf<TsgPortal>);
    }
    const int iCount = GetVertexCount();
    auto pTree = std::make_unique<TsgStringTree>(4 + iCount, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgPortal>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(iCount, "vertex quantity ="));
    pTree->SetString(2, TsgFormatBool(IsOpen(), "open ="));
    pTree->SetString(3, TsgFormatPointer(m_pAdjacent, "adjacent ="));
    for (int i = 0; i < iCount; ++i) {
        pTree->SetString(4 + i, TsgFormatVector3f(m_avModel[static_cast<std::size_t>(i)], "vertex ="));
    }
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgPortal::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pPortal = TsgObject::CastTo<TsgPortal>(pObject);
    // The qualified call skips virtual dispatch, so this entry shows the portal's own part even
    // for a derived object.
    return pPortal == nullptr ? nullptr : pPortal->TsgPortal::BuildStringTree(bFull);
}

void TsgPortal::UpdateWorldVertices(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale)
{
    for (std::size_t i = 0; i < m_avModel.size(); ++i) {
        // Scale and rotation act about the model origin before the translation is added. Working
        // from the model vertices each time keeps rounding from piling up.
        m_avWorld[i] = fScale * (mRotate * m_avModel[i]) + vTranslate;
    }
}

std::int32_t TsgPortal::OpenView(TsgCamera* pCamera)
{
    if (!IsOpen() || pCamera == nullptr || m_pAdjacent == nullptr || m_avWorld.empty()) {
        return -1;
    }
    const std::int32_t iCount = GetVertexCount();
    if (pCamera->IsPolygonCulled(iCount, m_avWorld.data(), true)) {
        return -1;
    }
    TsgVector3f vCentroid;
    for (const TsgVector3f& v : m_avWorld) {
        vCentroid += v;
    }
    vCentroid *= 1.0f / static_cast<float>(iCount);

    const TsgVector3f& vEye = pCamera->GetLocation();
    const std::int32_t iBefore = pCamera->GetPlaneCount();
    for (std::int32_t i = 0; i < iCount; ++i) {
        // Each vertex pairs with the one before it, and vertex 0 with the last, which closes the
        // polygon.
        const std::int32_t j = i == 0 ? iCount - 1 : i - 1;
        TsgVector3f vNormal = (m_avWorld[static_cast<std::size_t>(i)] - vEye)
                                  .Cross(m_avWorld[static_cast<std::size_t>(j)] - vEye);
        if (vNormal.Normalize() == 0.0f) {
            continue;  // the eye on the edge's line gives no plane
        }
        float fConstant = vNormal.Dot(vEye);
        // Whatever the winding, the portal's inside is the planes' inside.
        if (vNormal.Dot(vCentroid) < fConstant) {
            // With the eye at the origin and an edge from (-1,-1,5) to (1,-1,5), the cross product
            // is (0,-10,-2). The centroid (0,0,5) gives -10 before normalizing, below the constant
            // 0, so the normal turns to point at y above the edge.
            vNormal = vNormal * -1.0f;
            fConstant = -fConstant;
        }
        pCamera->PushPlane({vNormal, fConstant});
    }
    // Measured on the camera, so skipped edges are not counted; the result can be 0, which still
    // means the region may be drawn.
    return pCamera->GetPlaneCount() - iBefore;
}

// Planes come off the top of the camera's stack, so anything pushed after OpenView must be gone by
// now. A count of -1 pops nothing.
void TsgPortal::CloseView(TsgCamera* pCamera, std::int32_t iPushed)
{
    for (std::int32_t i = 0; pCamera != nullptr && i < iPushed; ++i) {
        pCamera->PopPlane();
    }
}
