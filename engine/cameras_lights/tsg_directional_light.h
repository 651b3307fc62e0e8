/*
 * Declares the directional kind of light as a thin layer over TsgAimedLight, which takes this
 * class as a template argument and supplies the direction and roll members. What is added here is
 * a location, the record and string tree methods, and the two methods that light vertices.
 */
#pragma once

#include "engine/cameras_lights/tsg_aimed_light.h"
#include "engine/cameras_lights/tsg_light.h"

// The recorded parent is TsgLight, although the direct C++ base is the TsgAimedLight template;
// that layer does not appear in the type record.
TSG_TYPE_RECORD(TsgDirectionalLight, TsgLight);

// A light from one direction. Its node sets the location too, which a
// TARGET light aims from; the location and the roll are not stored.
class TsgDirectionalLight : public TsgAimedLight<TsgLight, TsgDirectionalLight> {
public:
    TsgDirectionalLight();

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    std::int32_t GetKind() const override { return DIRECTIONAL; }
    void AddDiffuse(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                    const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                    const std::uint8_t* pEnabled, TsgColorRGB* pColors) override;
    void AddSpecular(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale,
                     const TsgVector3f* pPositions, const TsgVector3f* pNormals, std::int32_t iCount,
                     const std::uint8_t* pEnabled, const TsgVector3f& vEye, TsgColorRGB* pColors) override;

    const TsgVector3f& GetLocation() const { return m_vLocation; }
    void SetLocation(const TsgVector3f& vLocation) { m_vLocation = vLocation; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // Neither AddDiffuse nor AddSpecular reads this, so moving the light without aiming it again
    // leaves the shading unchanged.
    TsgVector3f m_vLocation;
};

TSG_REGISTER_STREAM_CLASS(TsgDirectionalLight)
