/*
 * Lights mesh vertices from one world direction, and carries that direction through the scene
 * stream and the string tree. Both lighting methods bring the direction into model space once per
 * call, then add to the colours already present, so several lights can be summed into one array.
 * Load, Save and GetStreamedSize describe the same record layout and have to change together.
 */
#include "engine/cameras_lights/tsg_directional_light.h"

#include <cstring>

#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"

TsgDirectionalLight::TsgDirectionalLight() : TsgAimedLight({0.0f, 0.0f, 1.0f}) { InsertField(1724, &m_fRoll); }

const TsgTypeRecord* TsgDirectionalLight::getTypeRecord() const { return &TsgTypeOf<TsgDirectionalLight>; }

void TsgDirectionalLight::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgLight::Load(stream, pLink);
    m_vDirection = TsgReadVector3f(stream);
    LoadAim(stream);
}

void TsgDirectionalLight::Save(TsgStream& stream) const
{
    TsgLight::Save(stream);
    TsgWriteVector3f(stream, m_vDirection);
    SaveAim(stream);
}

// The direction takes 12 bytes as three 32-bit floats, which leaves 3 bytes for the part that
// SaveAim writes.
std::size_t TsgDirectionalLight::GetStreamedSize() const { return TsgLight::GetStreamedSize() + 15; }

std::size_t TsgDirectionalLight::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgDirectionalLight) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgDirectionalLight::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgDirectionalLight::ExpandStringTree, this,
                                               &TsgTypeOf<TsgDirectionalLight>);
    }
    const bool bTarget = m_iType == TARGET;
    // A TARGET light needs slots 2 to 4 for the aim strings; other types stop after the direction.
    auto pTree = std::make_unique<TsgStringTree>(bTarget ? 5 : 2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgDirectionalLight>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatVector3f(m_vDirection, "direction ="));
    if (bTarget) {
        SetAimStringsFrom(*pTree, 2);
    }
    pTree->SetChild(0, TsgLight::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgDirectionalLight::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pLight = TsgObject::CastTo<TsgDirectionalLight>(pObject);
    return pLight == nullptr ? nullptr : pLight->TsgDirectionalLight::BuildStringTree(bFull);
}

void TsgDirectionalLight::AddDiffuse(const TsgMatrix3f& mRotate, const TsgVector3f&, float,
                                     const TsgVector3f* pPositions, const TsgVector3f* pNormals,
                                     std::int32_t iCount, const std::uint8_t* pEnabled, TsgColorRGB* pColors)
{
    if (pPositions == nullptr || pNormals == nullptr || pEnabled == nullptr || pColors == nullptr) {
        return;
    }
    // The transpose undoes a pure rotation, so this takes the world direction into the space of
    // the normals. Translation and uniform scale do not turn a direction, which is why those
    // parameters stay unnamed.
    const TsgVector3f vDirection = mRotate.TransposeTimes(m_vDirection);
    const TsgColorRGB kDiffuse = m_kDiffuse * m_fIntensity;
    for (std::int32_t i = 0; i < iCount; ++i) {
        if (pEnabled[i] == 0) {
            continue;
        }
        const float fDot = vDirection.Dot(pNormals[i]);
        // The direction runs from the light towards the surface, so a lit face has a negative dot
        // and subtracting it adds light: direction (0, 0, -1) on normal (0, 0, 1) gives -1 and
        // adds the whole of kDiffuse.
        if (fDot < 0.0f) {
            pColors[i] -= fDot * kDiffuse;
        }
    }
}

void TsgDirectionalLight::AddSpecular(const TsgMatrix3f& mRotate, const TsgVector3f&, float,
                                      const TsgVector3f* pPositions, const TsgVector3f* pNormals,
                                      std::int32_t iCount, const std::uint8_t* pEnabled, const TsgVector3f& vEye,
                                      TsgColorRGB* pColors)
{
    if (pPositions == nullptr || pNormals == nullptr || pEnabled == nullptr || pColors == nullptr) {
        return;
    }
    const TsgVector3f vDirection = mRotate.TransposeTimes(m_vDirection);
    const TsgColorRGB kSpecular = m_kSpecular * m_fIntensity;
    for (std::int32_t i = 0; i < iCount; ++i) {
        if (pEnabled[i] == 0) {
            continue;
        }
        const TsgVector3f& n = pNormals[i];
        const TsgVector3f vReflect = vDirection - (2.0f * vDirection.Dot(n)) * n;
        const TsgVector3f vToEye = vEye - pPositions[i];
        const float fDot = vToEye.Dot(vReflect);
        if (fDot > 0.0f) {
            // For a unit direction and normal this is the squared cosine between the reflection
            // and the eye ray, found without a square root: vToEye (0, 3, 4) with vReflect (0, 0,
            // 1) gives 16 / 25 = 0.64. A vertex at the eye point has a dot of 0, so the test above
            // also prevents 0 / 0.
            pColors[i] += (fDot * fDot / vToEye.Dot(vToEye)) * kSpecular;
        }
    }
}
