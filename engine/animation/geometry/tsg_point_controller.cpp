/*
 * Moves a polypoint and its points through m_kMotion, which holds the whole motion state.
 * SetObject resets that state to the object's vertex count, so motion values belong after it.
 * Update maps the time once and gives the same value to the system step and then to the point
 * step. Any geometry can set the count, but the two steps act only on a polypoint.
 */
#include "engine/animation/geometry/tsg_point_controller.h"

#include <cstring>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_polypoint.h"

namespace {

std::int32_t vertexQuantity(TsgObject* pObject)
{
    const TsgGeometry* pGeometry = TsgObject::CastTo<TsgGeometry>(pObject);
    return pGeometry != nullptr ? pGeometry->GetVertexQuantity() : 0;
}

// Keeps a negative count from turning into a huge size in the byte sums below.
std::size_t positive(std::int32_t i) { return i > 0 ? static_cast<std::size_t>(i) : 0; }

}  // namespace

TsgPointController::TsgPointController() = default;

TsgPointController::~TsgPointController() = default;

const TsgTypeRecord* TsgPointController::getTypeRecord() const { return &TsgTypeOf<TsgPointController>; }

void TsgPointController::SetObject(TsgObject* pObject)
{
    TsgController::SetObject(pObject);
    Resize(vertexQuantity(pObject));
}

void TsgPointController::Resize(std::int32_t iCount) { m_kMotion.Reset(iCount); }

// The result is false whether or not anything moved; an inactive controller leaves the object
// untouched.
bool TsgPointController::Update(float fTime)
{
    if (!m_bActive) {
        return false;
    }
    const float t = mapControllerTime(fTime);
    UpdateSystemMotion(t);
    UpdatePointMotion(t);
    return false;
}

void TsgPointController::UpdateSystemMotion(float fTime)
{
    if (TsgPolypoint* pPoints = TsgObject::CastTo<TsgPolypoint>(m_pObject)) {
        m_kMotion.MoveSystem(*pPoints, fTime);
    }
}

void TsgPointController::UpdatePointMotion(float fTime)
{
    if (TsgPolypoint* pPoints = TsgObject::CastTo<TsgPolypoint>(m_pObject)) {
        // Only the active points are passed on, while the motion itself is sized for all vertices.
        m_kMotion.MovePoints(*pPoints, pPoints->GetActiveQuantity(), fTime);
    }
}

void TsgPointController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgController::Load(stream, pLink);
    // The motion is the last thing read here, so no later step depends on whether it loaded.
    m_kMotion.Load(stream);
}

void TsgPointController::Save(TsgStream& stream) const
{
    TsgController::Save(stream);
    // Written for the object's present vertex count, the same count GetStreamedSize uses; the two
    // must agree.
    m_kMotion.Save(stream, vertexQuantity(m_pObject));
}

std::size_t TsgPointController::GetStreamedSize() const
{
    // A fixed 36 bytes and 32 per vertex: ten vertices give 36 + 320 = 356 on top of the base.
    return TsgController::GetStreamedSize() + 36 + 32 * positive(vertexQuantity(m_pObject));
}

std::size_t TsgPointController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgPointController) + (sName != nullptr ? std::strlen(sName) + 1 : 0) +
           32 * positive(vertexQuantity(m_pObject));
}

TsgStringTreePtr TsgPointController::BuildStringTree(bool bFull)
{
    // The short form is a node that keeps ExpandStringTree and this object, so the strings are
    // made only when it is expanded.
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgPointController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgPointController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgPointController>.GetName(), GetName()));
    pTree->SetChild(0, TsgController::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgPointController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgPointController>(pObject);
    return pController == nullptr ? nullptr : pController->TsgPointController::BuildStringTree(bFull);
}
