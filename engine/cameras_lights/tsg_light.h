#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/tsg_object.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_matrix4f.h"
#include "engine/math/tsg_vector3f.h"

TSG_TYPE_RECORD(TsgLight, TsgObject);

// Base of the four light kinds. A light is placed every frame by its light
// node, optionally aimed by a light target node, and switched on for a
// subtree by the light states that hold it; the renderer reads its colours,
// attenuation and flags. The flags are bytes (0 or 1) because the parameter
// tracks write them as bytes.
class TsgLight : public TsgObject {
public:
    enum Type : std::int32_t { FREE = 0, TARGET = 1 };
    enum Kind : std::int32_t { AMBIENT = 0, DIRECTIONAL = 1, POINT = 2, SPOT = 3 };
    // Bytes of the record part of this class.
    static constexpr std::size_t RECORD_SIZE = 63;

    ~TsgLight() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    virtual std::int32_t GetKind() const = 0;
    // Called by the light target node with its world matrix.
    virtual void SetTargetFromMatrix(const TsgMatrix4f& m);
    virtual void AimAtTarget();
    virtual void UpdateTargetDistance();
    // Called by the light node with its offset world matrix.
    virtual void SetFromMatrix(const TsgMatrix4f& m);
    // Adds the light's diffuse term to the colour of every vertex whose flag
    // is set. The rotation, translation and scale are the mesh's world
    // triple; positions and normals are in model space.
    virtual void AddDiffuse(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                            const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                            const std::uint8_t* pEnabled, TsgColorRGB* pColors);
    // The same for the specular term, with the eye point in model space.
    virtual void AddSpecular(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                             const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                             const std::uint8_t* pEnabled, const TsgVector3f& vEye, TsgColorRGB* pColors);
    // Every controller of the chain, whatever its mode.
    virtual void UpdateControllers(float fTime);

    std::int32_t GetType() const { return m_iType; }
    void SetType(std::int32_t iType) { m_iType = iType; }
    const TsgVector3f& GetTargetPoint() const { return m_vTargetPoint; }
    void SetTargetPoint(const TsgVector3f& vTarget) { m_vTargetPoint = vTarget; }
    float GetTargetDistance() const { return m_fTargetDistance; }
    const TsgColorRGB& GetAmbient() const { return m_kAmbient; }
    void SetAmbient(const TsgColorRGB& kColor) { m_kAmbient = kColor; }
    const TsgColorRGB& GetDiffuse() const { return m_kDiffuse; }
    void SetDiffuse(const TsgColorRGB& kColor) { m_kDiffuse = kColor; }
    const TsgColorRGB& GetSpecular() const { return m_kSpecular; }
    void SetSpecular(const TsgColorRGB& kColor) { m_kSpecular = kColor; }
    float GetConstantAttenuation() const { return m_fConstant; }
    float GetLinearAttenuation() const { return m_fLinear; }
    float GetQuadraticAttenuation() const { return m_fQuadratic; }
    void SetAttenuation(float fConstant, float fLinear, float fQuadratic)
    {
        m_fConstant = fConstant;
        m_fLinear = fLinear;
        m_fQuadratic = fQuadratic;
    }
    float GetIntensity() const { return m_fIntensity; }
    void SetIntensity(float fIntensity) { m_fIntensity = fIntensity; }
    bool IsAttenuateEnabled() const { return m_uAttenuate != 0; }
    void SetAttenuateEnabled(bool bOn) { m_uAttenuate = bOn ? 1 : 0; }
    bool IsOn() const { return m_uOn != 0; }
    void SetOn(bool bOn) { m_uOn = bOn ? 1 : 0; }
    bool IsSpecularAfterTexture() const { return m_uSpecularAfterTexture != 0; }
    void SetSpecularAfterTexture(bool bOn) { m_uSpecularAfterTexture = bOn ? 1 : 0; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    TsgLight();

    // The direction of an aimed directional or spot light: vToTarget
    // (target point - location, not normalised) turned by the view axis, the
    // flip and the roll about the view line. The up vector is m's column 2
    // with bInheritUp, else +z.
    static TsgVector3f AimedDirection(const TsgVector3f& vToTarget, const TsgMatrix4f& m, bool bInheritUp,
                                      std::uint8_t uViewAxis, bool bFlip, float fRollDegrees);
    // Writes the three TARGET lines of the aimed kinds from iFirst on.
    static void SetAimStrings(TsgStringTree& tree, int iFirst, std::uint8_t uViewAxis, std::uint8_t uFlip,
                              std::uint8_t uInherit);

    std::int32_t m_iType = FREE;
    TsgVector3f m_vTargetPoint;
    float m_fTargetDistance = 0.0f;
    TsgColorRGB m_kAmbient;
    TsgColorRGB m_kDiffuse;
    TsgColorRGB m_kSpecular;
    float m_fConstant = 1.0f;
    float m_fLinear = 0.0f;
    float m_fQuadratic = 0.0f;
    float m_fIntensity = 1.0f;
    std::uint8_t m_uAttenuate = 0;
    std::uint8_t m_uOn = 1;
    std::uint8_t m_uSpecularAfterTexture = 1;
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgLight)

