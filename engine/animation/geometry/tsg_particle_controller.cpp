/*
 * Moves a particle set and its points and changes their sizes at stored rates. SetObject sizes the
 * rate arrays to the object's vertices, Update maps the time and passes it first to the system
 * step and then to the point step, and m_kMotion does the moving in both. Attaching an object
 * clears the size rates, so they have to be set after SetObject. The stream holds the motion
 * first, then the size rates.
 */
#include "engine/animation/geometry/tsg_particle_controller.h"

#include <algorithm>
#include <cstring>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_particles.h"

namespace {

std::int32_t vertexQuantity(TsgObject* pObject)
{
    const TsgGeometry* pGeometry = TsgObject::CastTo<TsgGeometry>(pObject);
    return pGeometry != nullptr ? pGeometry->GetVertexQuantity() : 0;
}

// Clamps before widening: a negative count cast straight to size_t would become a huge one.
std::size_t positive(std::int32_t i) { return i > 0 ? static_cast<std::size_t>(i) : 0; }

// A stream with version value 103 still has the extra four bytes, one with 104 does not.
constexpr std::int32_t FIRST_VERSION_WITHOUT_PAD = 104;

}  // namespace

TsgParticleController::TsgParticleController() = default;

TsgParticleController::~TsgParticleController() = default;

const TsgTypeRecord* TsgParticleController::getTypeRecord() const { return &TsgTypeOf<TsgParticleController>; }

void TsgParticleController::SetObject(TsgObject* pObject)
{
    TsgController::SetObject(pObject);
    Resize(vertexQuantity(pObject));
}

// Drops the earlier size rates even if the count stays the same; a negative count leaves no point
// rates.
void TsgParticleController::Resize(std::int32_t iCount)
{
    m_kMotion.Reset(iCount);
    m_fSystemSizeChange = 0.0f;
    m_afSizeChanges.assign(positive(iCount), 0.0f);
}

bool TsgParticleController::Update(float fTime)
{
    if (!m_bActive) {
        return false;
    }
    const float t = mapControllerTime(fTime);
    UpdateSystemMotion(t);
    UpdatePointMotion(t);
    return false;
}

void TsgParticleController::UpdateSystemMotion(float fTime)
{
    TsgParticles* pParticles = TsgObject::CastTo<TsgParticles>(m_pObject);
    if (pParticles == nullptr) {
        return;
    }
    // Clamped so that shrinking stops at zero: an adjust of 0.5 with rate -2 and time 0.3 would
    // reach -0.1 and is set to 0.
    pParticles->SetSizeAdjust(std::max(pParticles->GetSizeAdjust() + fTime * m_fSystemSizeChange, 0.0f));
    m_kMotion.MoveSystem(*pParticles, fTime);
}

void TsgParticleController::UpdatePointMotion(float fTime)
{
    TsgParticles* pParticles = TsgObject::CastTo<TsgParticles>(m_pObject);
    if (pParticles == nullptr) {
        return;
    }
    const std::int32_t iActive = pParticles->GetActiveQuantity();
    std::vector<float>& afSizes = pParticles->GetSizes();
    // The three counts can differ, so the shortest bounds the loop: 10 active particles, 8 sizes
    // and 6 rates change 6 sizes.
    const std::size_t n = std::min({positive(iActive), afSizes.size(), m_afSizeChanges.size()});
    for (std::size_t i = 0; i < n; ++i) {
        // Adds to the current size, not to a stored start size, so the changes build up from call
        // to call.
        afSizes[i] += fTime * m_afSizeChanges[i];
    }
    m_kMotion.MovePoints(*pParticles, iActive, fTime);
}

void TsgParticleController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgController::Load(stream, pLink);
    // Without the motion there is no valid point count to read rates by, so the point rates are
    // emptied and the rest is left unread.
    if (!m_kMotion.Load(stream)) {
        m_afSizeChanges.clear();
        return;
    }
    m_fSystemSizeChange = stream.ReadF32();
    if (stream.GetVersion().GetValue() < FIRST_VERSION_WITHOUT_PAD) {
        stream.ReadU32();
    }
    // The rates have no count of their own in the stream; the motion's point count, just loaded,
    // gives it.
    m_afSizeChanges.assign(static_cast<std::size_t>(m_kMotion.GetPointCount()), 0.0f);
    for (float& f : m_afSizeChanges) {
        f = stream.ReadF32();
    }
}

void TsgParticleController::Save(TsgStream& stream) const
{
    TsgController::Save(stream);
    const std::int32_t n = vertexQuantity(m_pObject);
    m_kMotion.Save(stream, n);
    stream.WriteF32(m_fSystemSizeChange);
    for (std::size_t i = 0; i < positive(n); ++i) {
        // The object's vertex count decides how many rates are written, not the array. With 5
        // vertices and 3 rates, two zeros follow.
        stream.WriteF32(i < m_afSizeChanges.size() ? m_afSizeChanges[i] : 0.0f);
    }
}

std::size_t TsgParticleController::GetStreamedSize() const
{
    // Ten vertices give 40 + 360 = 400 bytes on top of the base. The fixed part includes the
    // system size change and the part per vertex one size rate, four bytes each.
    return TsgController::GetStreamedSize() + 40 + 36 * positive(vertexQuantity(m_pObject));
}

std::size_t TsgParticleController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgParticleController) + (sName != nullptr ? std::strlen(sName) + 1 : 0) +
           36 * positive(vertexQuantity(m_pObject));
}

TsgStringTreePtr TsgParticleController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgParticleController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgParticleController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgParticleController>.GetName(), GetName()));
    pTree->SetChild(0, TsgController::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgParticleController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgParticleController>(pObject);
    // Names the class in the call so that an override in a derived class is not run instead.
    return pController == nullptr ? nullptr : pController->TsgParticleController::BuildStringTree(bFull);
}
