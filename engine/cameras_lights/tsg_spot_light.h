/*
 * Adds a cone's two numbers to an aimed point light and overrides the streaming, size, string tree
 * and vertex colour calls to suit. A new stored field needs the same place in both Load and Save.
 */
#pragma once

#include "engine/cameras_lights/tsg_aimed_light.h"
#include "engine/cameras_lights/tsg_point_light.h"

// The recorded parent is TsgPointLight, although the class derives from it through the
// TsgAimedLight template; the stream and string tree calls go straight to TsgPointLight in the
// same way.
TSG_TYPE_RECORD(TsgSpotLight, TsgPointLight);

// A point light with a cone: direction, cut-off angle in degrees and
// exponent. It adds nothing to CPU vertex colours; its roll is not stored.
class TsgSpotLight : public TsgAimedLight<TsgPointLight, TsgSpotLight> {
public:
    TsgSpotLight();

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    std::int32_t GetKind() const override { return SPOT; }
    void AddDiffuse(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                    const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                    const std::uint8_t* pEnabled, TsgColorRGB* pColors) override;
    void AddSpecular(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                     const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                     const std::uint8_t* pEnabled, const TsgVector3f& vEye, TsgColorRGB* pColors) override;

    float GetAngle() const { return m_fAngle; }
    // Stored as given, with no range check.
    void SetAngle(float fDegrees) { m_fAngle = fDegrees; }
    float GetExponent() const { return m_fExponent; }
    void SetExponent(float fExponent) { m_fExponent = fExponent; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // The defaults hold for a light made in code; Load overwrites both.
    float m_fAngle = 90.0f;
    float m_fExponent = 0.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgSpotLight)
