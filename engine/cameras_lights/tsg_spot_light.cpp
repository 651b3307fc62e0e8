#include "engine/cameras_lights/tsg_spot_light.h"

#include <cstring>

#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"

TsgSpotLight::TsgSpotLight()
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
    m_uViewAxis = stream.ReadU8();
    m_uViewFlip = TsgReadFlag(stream);
    m_uInheritTargetUp = TsgReadFlag(stream);
}

void TsgSpotLight::Save(TsgStream& stream) const
{
    TsgPointLight::Save(stream);
    TsgWriteVector3f(stream, m_vDirection);
    stream.WriteF32(m_fAngle);
    stream.WriteF32(m_fExponent);
    stream.WriteU8(m_uViewAxis);
    stream.WriteU8(m_uViewFlip);
    stream.WriteU8(m_uInheritTargetUp);
}

std::size_t TsgSpotLight::GetStreamedSize() const { return TsgPointLight::GetStreamedSize() + 23; }

std::size_t TsgSpotLight::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgSpotLight) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgSpotLight::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgSpotLight::ExpandStringTree, this, &TsgTypeOf<TsgSpotLight>);
    }
    const bool bTarget = m_iType == TARGET;
    auto pTree = std::make_unique<TsgStringTree>(bTarget ? 7 : 4, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgSpotLight>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatVector3f(m_vDirection, "direction ="));
    pTree->SetString(2, TsgFormatFloat("angle =", m_fAngle));
    pTree->SetString(3, TsgFormatFloat("exponent =", m_fExponent));
    if (bTarget) {
        SetAimStrings(*pTree, 4, m_uViewAxis, m_uViewFlip, m_uInheritTargetUp);
    }
    pTree->SetChild(0, TsgPointLight::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgSpotLight::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pLight = TsgObject::CastTo<TsgSpotLight>(pObject);
    return pLight == nullptr ? nullptr : pLight->TsgSpotLight::BuildStringTree(bFull);
}

void TsgSpotLight::SetTargetFromMatrix(const TsgMatrix4f& m)
{
    m_vTargetPoint = {m(0, 3), m(1, 3), m(2, 3)};
    if (m_iType != TARGET) {
        return;
    }
    AimAtTarget();
    m_vDirection = AimedDirection(m_vDirection, m, m_uInheritTargetUp != 0, m_uViewAxis, m_uViewFlip != 0, m_fRoll);
}

void TsgSpotLight::AimAtTarget() { m_vDirection = m_vTargetPoint - m_vLocation; }

void TsgSpotLight::UpdateTargetDistance() { m_fTargetDistance = (m_vTargetPoint - m_vLocation).Length(); }

void TsgSpotLight::SetFromMatrix(const TsgMatrix4f& m)
{
    m_vLocation = {m(0, 3), m(1, 3), m(2, 3)};
    if (m_iType == TARGET) {
        AimAtTarget();
    } else {
        m_vDirection = {-m(0, 2), -m(1, 2), -m(2, 2)};
    }
}

// The cone is lit by the renderer alone.
void TsgSpotLight::AddDiffuse(const TsgMatrix3f&, const TsgVector3f&, float, const TsgVector3f*,
                              const TsgVector3f*, std::int32_t, const std::uint8_t*, TsgColorRGB*)
{
}

void TsgSpotLight::AddSpecular(const TsgMatrix3f&, const TsgVector3f&, float, const TsgVector3f*,
                               const TsgVector3f*, std::int32_t, const std::uint8_t*, const TsgVector3f&,
                               TsgColorRGB*)
{
}
