#pragma once

#include <cstdint>

#include "engine/cameras_lights/tsg_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_values.h"

// What the aimed kinds (directional and spot) share: a direction that a
// TARGET light turns toward its target point from its location, by the view
// axis, the flip, the target's up vector and the roll. Base is the kind's
// base class, Kind the kind, which keeps the location (GetLocation,
// SetLocation).
template <class Base, class Kind>
class TsgAimedLight : public Base {
public:
    void SetTargetFromMatrix(const TsgMatrix4f& m) override
    {
        this->m_vTargetPoint = {m(0, 3), m(1, 3), m(2, 3)};
        if (this->m_iType != TsgLight::TARGET) {
            return;
        }
        this->AimAtTarget();
        m_vDirection = TsgLight::AimedDirection(m_vDirection, m, m_uInheritTargetUp != 0, m_uViewAxis,
                                                m_uViewFlip != 0, m_fRoll);
    }
    void AimAtTarget() override { m_vDirection = this->m_vTargetPoint - Location(); }
    void UpdateTargetDistance() override { this->m_fTargetDistance = (this->m_vTargetPoint - Location()).Length(); }
    void SetFromMatrix(const TsgMatrix4f& m) override
    {
        static_cast<Kind*>(this)->SetLocation({m(0, 3), m(1, 3), m(2, 3)});
        if (this->m_iType == TsgLight::TARGET) {
            this->AimAtTarget();
        } else {
            m_vDirection = {-m(0, 2), -m(1, 2), -m(2, 2)};
        }
    }

    const TsgVector3f& GetDirection() const { return m_vDirection; }
    void SetDirection(const TsgVector3f& vDirection) { m_vDirection = vDirection; }
    std::uint8_t GetViewAxis() const { return m_uViewAxis; }
    void SetViewAxis(std::uint8_t uAxis) { m_uViewAxis = uAxis; }
    bool GetViewFlip() const { return m_uViewFlip != 0; }
    void SetViewFlip(bool bFlip) { m_uViewFlip = bFlip ? 1 : 0; }
    bool GetInheritTargetUp() const { return m_uInheritTargetUp != 0; }
    void SetInheritTargetUp(bool bInherit) { m_uInheritTargetUp = bInherit ? 1 : 0; }
    float GetRoll() const { return m_fRoll; }
    void SetRoll(float fDegrees) { m_fRoll = fDegrees; }

protected:
    explicit TsgAimedLight(const TsgVector3f& vDirection) : m_vDirection(vDirection) {}

    // The aim's bytes of the record: view axis, flip, inherit up.
    void LoadAim(TsgStream& stream)
    {
        m_uViewAxis = stream.ReadU8();
        m_uViewFlip = TsgReadFlag(stream);
        m_uInheritTargetUp = TsgReadFlag(stream);
    }
    void SaveAim(TsgStream& stream) const
    {
        stream.WriteU8(m_uViewAxis);
        stream.WriteU8(m_uViewFlip);
        stream.WriteU8(m_uInheritTargetUp);
    }
    // The three TARGET lines of the string tree from iFirst on.
    void SetAimStringsFrom(TsgStringTree& tree, int iFirst) const
    {
        TsgLight::SetAimStrings(tree, iFirst, m_uViewAxis, m_uViewFlip, m_uInheritTargetUp);
    }

    TsgVector3f m_vDirection;
    std::uint8_t m_uViewAxis = 2;
    std::uint8_t m_uViewFlip = 0;
    std::uint8_t m_uInheritTargetUp = 0;
    float m_fRoll = 0.0f;

private:
    const TsgVector3f& Location() const { return static_cast<const Kind*>(this)->GetLocation(); }
};
