/*
 * Lights mesh vertices from a point in the world, and stores and displays that point.
 * SetFromMatrix supplies the location; each lighting call then converts it to model space once, so
 * the vertices need no transformation. Both terms are added to the existing colours and depend on
 * angles alone, because the distance is divided out and the attenuation coefficients are not read.
 */
#include "engine/cameras_lights/tsg_point_light.h"

#include <cmath>
#include <cstring>

#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"

const TsgTypeRecord* TsgPointLight::getTypeRecord() const { return &TsgTypeOf<TsgPointLight>; }

void TsgPointLight::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgLight::Load(stream, pLink);
    m_vLocation = TsgReadVector3f(stream);
}

void TsgPointLight::Save(TsgStream& stream) const
{
    TsgLight::Save(stream);
    TsgWriteVector3f(stream, m_vLocation);
}

// The location adds three 32-bit floats to the base record, matching Load and Save.
std::size_t TsgPointLight::GetStreamedSize() const { return TsgLight::GetStreamedSize() + 12; }

std::size_t TsgPointLight::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgPointLight) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgPointLight::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgPointLight::ExpandStringTree, this, &TsgTypeOf<TsgPointLight>);
    }
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgPointLight>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatVector3f(m_vLocation, "location ="));
    pTree->SetChild(0, TsgLight::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgPointLight::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pLight = TsgObject::CastTo<TsgPointLight>(pObject);
    return pLight == nullptr ? nullptr : pLight->TsgPointLight::BuildStringTree(bFull);
}

// Column 3 holds the translation of the matrix; its rotation and scale do not matter to a light
// that shines equally in all directions.
void TsgPointLight::SetFromMatrix(const TsgMatrix4f& m) { m_vLocation = {m(0, 3), m(1, 3), m(2, 3)}; }

void TsgPointLight::AddDiffuse(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                               const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                               const std::uint8_t* pEnabled, TsgColorRGB* pColors)
{
    if (pPositions == nullptr || pNormals == nullptr || pEnabled == nullptr || pColors == nullptr) {
        return;
    }
    // Inverts the mesh placement (scale, rotate, translate) in reverse order, so fScale must not
    // be zero. With no rotation, location (10, 0, 0), translation (4, 0, 0) and scale 2 give (3,
    // 0, 0).
    const TsgVector3f vLight = mRotate.TransposeTimes(m_vLocation - vTranslate) / fScale;
    const TsgColorRGB kDiffuse = m_kDiffuse * m_fIntensity;
    for (std::int32_t i = 0; i < iCount; ++i) {
        if (pEnabled[i] == 0) {
            continue;
        }
        const TsgVector3f vToLight = vLight - pPositions[i];
        const float fDot = pNormals[i].Dot(vToLight);
        if (fDot > 0.0f) {
            // Dividing by the length leaves the cosine for a unit normal: vToLight (0, 3, 4) on
            // normal (0, 0, 1) gives 4 / 5 = 0.8. A vertex at the light itself has a dot of 0 and
            // is skipped before the division.
            pColors[i] += (fDot / vToLight.Length()) * kDiffuse;
        }
    }
}

void TsgPointLight::AddSpecular(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                                const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                                const std::uint8_t* pEnabled, const TsgVector3f& vEye, TsgColorRGB* pColors)
{
    if (pPositions == nullptr || pNormals == nullptr || pEnabled == nullptr || pColors == nullptr) {
        return;
    }
    const TsgVector3f vLight = mRotate.TransposeTimes(m_vLocation - vTranslate) / fScale;
    const TsgColorRGB kSpecular = m_kSpecular * m_fIntensity;
    for (std::int32_t i = 0; i < iCount; ++i) {
        if (pEnabled[i] == 0) {
            continue;
        }
        const TsgVector3f& n = pNormals[i];
        const TsgVector3f vToLight = vLight - pPositions[i];
        // Mirrors the ray to the light about the normal; with a unit normal the length is kept, so
        // (0, 3, 4) about (0, 0, 1) becomes (0, -3, 4).
        const TsgVector3f vReflect = (2.0f * n.Dot(vToLight)) * n - vToLight;
        const TsgVector3f vToEye = vEye - pPositions[i];
        const float fDot = vReflect.Dot(vToEye);
        if (fDot > 0.0f) {
            // One square root normalises both vectors: the reflection (0, -3, 4) and an eye ray of
            // (0, 0, 2) give 8 / sqrt(4 * 25) = 0.8. The cosine is used as it is, whereas the
            // directional light squares it.
            pColors[i] += (fDot / std::sqrt(vToEye.Dot(vToEye) * vReflect.Dot(vReflect))) * kSpecular;
        }
    }
}
