#pragma once

#include "engine/cameras_lights/tsg_light.h"

// A light from one direction. Its node sets the location too, which a
// TARGET light aims from; the location and the roll are not stored.
class TsgDirectionalLight : public TsgLight {
public:
    TsgDirectionalLight();

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    std::int32_t GetKind() const override { return DIRECTIONAL; }
    void SetTargetFromMatrix(const TsgMatrix4f& m) override;
    void AimAtTarget() override;
    void UpdateTargetDistance() override;
    void SetFromMatrix(const TsgMatrix4f& m) override;
    void AddDiffuse(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                    const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                    const std::uint8_t* pEnabled, TsgColorRGB* pColors) override;
    void AddSpecular(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                     const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                     const std::uint8_t* pEnabled, const TsgVector3f& vEye, TsgColorRGB* pColors) override;

    const TsgVector3f& GetLocation() const { return m_vLocation; }
    void SetLocation(const TsgVector3f& vLocation) { m_vLocation = vLocation; }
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

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    TsgVector3f m_vLocation;
    TsgVector3f m_vDirection{0.0f, 0.0f, 1.0f};
    std::uint8_t m_uViewAxis = 2;
    std::uint8_t m_uViewFlip = 0;
    std::uint8_t m_uInheritTargetUp = 0;
    float m_fRoll = 0.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgDirectionalLight)
