/*
 * Streams, sizes and describes a spot light on top of what TsgPointLight does for itself. Load and
 * Save both run the point light's part first, then direction, angle and exponent, then the aim,
 * and must keep the same order for a saved light to read back. BuildStringTree gives either the
 * full tree or a short node handed ExpandStringTree, which can build the full one later.
 */
#include "engine/cameras_lights/tsg_spot_light.h"

#include <cstring>

#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"

TsgSpotLight::TsgSpotLight() : TsgAimedLight({0.0f, 0.0f, -1.0f})
{
    InsertField(1774, &m_fRoll);
    InsertField(1775, &m_fAngle);
    InsertField(1776, &m_fExponent);
}

const TsgTypeRecord* TsgSpotLight::getTypeRecord() const { return &TsgTypeOf<TsgSpotLight>; }

void TsgSpotLight::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgPointLight::Load(stream, pLink);
    m_vDirection = TsgReadVector3f(stream);
    m_fAngle = stream.ReadF32();
    m_fExponent = stream.ReadF32();
    LoadAim(stream);
}

void TsgSpotLight::Save(TsgStream& stream) const
{
    TsgPointLight::Save(stream);
    TsgWriteVector3f(stream, m_vDirection);
    stream.WriteF32(m_fAngle);
    stream.WriteF32(m_fExponent);
    SaveAim(stream);
}

std::size_t TsgSpotLight::GetStreamedSize() const { return TsgPointLight::GetStreamedSize() + 23; }

std::size_t TsgSpotLight::GetHeapSize() const
{
    const char* sName = GetName();
    // The sizeof covers the inherited parts too, so no base size is added. The name "key" adds 4
    // bytes with its terminator, no name adds 0.
    return sizeof(TsgSpotLight) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgSpotLight::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgSpotLight::ExpandStringTree, this, &TsgTypeOf<TsgSpotLight>);
    }
    const bool bTarget = m_iType == TARGET;
    // Strings 0 to 3 are set here; with a target, slots 4 to 6 are left to SetAimStringsFrom, so
    // the count and its start index change together.
    auto pTree = std::make_unique<TsgStringTree>(bTarget ? 7 : 4, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgSpotLight>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatVector3f(m_vDirection, "direction ="));
    pTree->SetString(2, TsgFormatFloat("angle =", m_fAngle));
    pTree->SetString(3, TsgFormatFloat("exponent =", m_fExponent));
    if (bTarget) {
        SetAimStringsFrom(*pTree, 4);
    }
    pTree->SetChild(0, TsgPointLight::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgSpotLight::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pLight = TsgObject::CastTo<TsgSpotLight>(pObject);
    return pLight == nullptr ? nullptr : pLight->TsgSpotLight::BuildStringTree(bFull);
}

// The cone is lit by the renderer alone.
void TsgSpotLight::AddDiffuse(const TsgMatrix3f&, const TsgVector3f&, float, const TsgVector3f*,
                              const TsgVector3f*, std::int32_t, const std::uint8_t*, TsgColorRGB*)
{
}

// Leaves the colour array as the caller passed it.
void TsgSpotLight::AddSpecular(const TsgMatrix3f&, const TsgVector3f&, float, const TsgVector3f*,
                               const TsgVector3f*, std::int32_t, const std::uint8_t*, const TsgVector3f&,
                               TsgColorRGB*)
{
}
