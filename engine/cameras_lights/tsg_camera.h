#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/bounds/tsg_sphere.h"
#include "engine/core/tsg_object.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_matrix4f.h"
#include "engine/math/tsg_plane.h"
#include "engine/math/tsg_vector3f.h"

TSG_TYPE_RECORD(TsgCamera, TsgObject);

// A view: a perspective frustum in camera space, a viewport as fractions of
// the output, a world frame (location, left, up and direction vectors),
// optionally a target point to aim at, and a stack of world clipping planes:
// the six frustum planes and up to 26 more that portals push while drawing.
class TsgCamera : public TsgObject {
public:
    enum Type : std::int32_t { FREE = 0, TARGET = 1 };
    enum PlaneIndex : std::int32_t {
        PLANE_LEFT = 0,
        PLANE_RIGHT = 1,
        PLANE_BOTTOM = 2,
        PLANE_TOP = 3,
        PLANE_FAR = 4,
        PLANE_NEAR = 5
    };
    static constexpr std::int32_t FRUSTUM_PLANES = 6;
    static constexpr std::int32_t MAX_PLANES = 32;

    TsgCamera();
    ~TsgCamera() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A record with fewer than 6 or more than 32 planes fails the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    // Every controller of the chain, whatever its mode, then the frustum,
    // viewport and world planes, each through the virtual table.
    virtual void Update(float fTime);
    // Output size in pixels; kept by the cameras that draw.
    virtual void SetScreenSize(float fWidth, float fHeight);
    // Recomputes the side coefficients from the frustum.
    virtual void UpdateFrustumPlanes();
    virtual void ApplyViewport();
    // Recomputes planes 0 to 5 from the frame; pushed planes stay.
    virtual void UpdateWorldPlanes();

    // Symmetric frustum from a vertical field of view in degrees.
    void SetPerspective(float fFieldOfView, float fAspect, float fNear, float fFar);
    void SetFrustum(float fNear, float fFar, float fLeft, float fRight, float fTop, float fBottom);
    void SetNear(float fNear);
    void SetFar(float fFar);
    void GetFrustum(float& fNear, float& fFar, float& fLeft, float& fRight, float& fTop, float& fBottom) const;
    void SetViewport(float fLeft, float fRight, float fTop, float fBottom);
    void GetViewport(float& fLeft, float& fRight, float& fTop, float& fBottom) const;

    void SetLocation(const TsgVector3f& vLocation);
    void SetAxes(const TsgVector3f& vLeft, const TsgVector3f& vUp, const TsgVector3f& vDirection);
    // The columns of the matrix are the left, up and direction vectors.
    void SetAxes(const TsgMatrix3f& mAxes);
    void SetFrame(const TsgVector3f& vLocation, const TsgVector3f& vLeft, const TsgVector3f& vUp,
                  const TsgVector3f& vDirection);
    void SetFrame(const TsgVector3f& vLocation, const TsgMatrix3f& mAxes);
    // Placement by the camera node.
    void SetFrameFromMatrix(const TsgMatrix4f& m);
    // Aiming by the camera target node.
    void SetTargetFromMatrix(const TsgMatrix4f& m);
    void AimAtTarget();
    void UpdateTargetDistance();
    // Squared cosine between the view axis and the widest corner ray.
    float GetCornerCosineSquared() const;

    // Nothing at 32 planes.
    void PushPlane(const TsgPlane& plane);
    // Nothing at 6 planes: the frustum planes are never removed.
    void PopPlane();
    // True when the sphere lies wholly outside one of the active planes;
    // clears the bit of each plane that holds it wholly inside.
    bool IsSphereCulled(const TsgSphere& sphere);
    // True when every vertex lies outside one plane; the near plane is left
    // out with bSkipNear. The active-plane mask is not read.
    bool IsPolygonCulled(std::int32_t iCount, const TsgVector3f* pVertices, bool bSkipNear) const;
    // The world ray through a pixel; false outside the viewport.
    bool GetPickRay(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight,
                    TsgVector3f& vOrigin, TsgVector3f& vDirection) const;

    std::int32_t GetType() const { return m_iType; }
    void SetType(std::int32_t iType) { m_iType = iType; }
    const TsgVector3f& GetLocation() const { return m_vLocation; }
    const TsgVector3f& GetLeft() const { return m_vLeft; }
    const TsgVector3f& GetUp() const { return m_vUp; }
    const TsgVector3f& GetDirection() const { return m_vDirection; }
    const TsgVector3f& GetTargetPoint() const { return m_vTargetPoint; }
    void SetTargetPoint(const TsgVector3f& vTarget) { m_vTargetPoint = vTarget; }
    float GetNear() const { return m_fNear; }
    float GetFar() const { return m_fFar; }
    float GetFieldOfView() const { return m_fFieldOfView; }
    void SetFieldOfView(float fDegrees) { m_fFieldOfView = fDegrees; }
    float GetTargetDistance() const { return m_fTargetDistance; }
    void SetTargetDistance(float fDistance) { m_fTargetDistance = fDistance; }
    bool IsOrthographic() const { return m_uOrthographic != 0; }
    void SetOrthographic(bool bOrthographic) { m_uOrthographic = bOrthographic ? 1 : 0; }
    float GetRoll() const { return m_fRoll; }
    void SetRoll(float fDegrees) { m_fRoll = fDegrees; }
    // The distances the player's projection clips at.
    void SetClipRange(float fNear, float fFar)
    {
        m_fClipNear = fNear;
        m_fClipFar = fFar;
    }
    float GetClipNear() const { return m_fClipNear; }
    float GetClipFar() const { return m_fClipFar; }
    std::uint8_t GetViewAxis() const { return m_uViewAxis; }
    void SetViewAxis(std::uint8_t uAxis) { m_uViewAxis = uAxis; }
    bool GetViewFlip() const { return m_uViewFlip != 0; }
    void SetViewFlip(bool bFlip) { m_uViewFlip = bFlip ? 1 : 0; }
    bool GetInheritTargetUp() const { return m_uInheritTargetUp != 0; }
    void SetInheritTargetUp(bool bInherit) { m_uInheritTargetUp = bInherit ? 1 : 0; }

    std::uint32_t GetActivePlaneMask() const { return m_uActivePlanes; }
    void SetActivePlaneMask(std::uint32_t uMask) { m_uActivePlanes = uMask; }
    std::int32_t GetPlaneCount() const { return m_iPlaneCount; }
    // The plane at the index; the zero plane outside 0 to 31.
    TsgPlane GetPlane(std::int32_t iIndex) const;
    float GetSideCoefficient(int iIndex) const { return iIndex >= 0 && iIndex < 8 ? m_afSide[iIndex] : 0.0f; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    float m_fLeft = -0.5f;
    float m_fRight = 0.5f;
    float m_fTop = 0.5f;
    float m_fBottom = -0.5f;
    float m_fViewportLeft = 0.0f;
    float m_fViewportRight = 1.0f;
    float m_fViewportTop = 1.0f;
    float m_fViewportBottom = 0.0f;
    TsgVector3f m_vLocation{0.0f, 0.0f, 0.0f};
    TsgVector3f m_vLeft{1.0f, 0.0f, 0.0f};
    TsgVector3f m_vUp{0.0f, 1.0f, 0.0f};
    TsgVector3f m_vDirection{0.0f, 0.0f, 1.0f};
    float m_afSide[8] = {};
    std::uint8_t m_uViewAxis = 2;
    std::uint8_t m_uViewFlip = 0;
    std::uint8_t m_uInheritTargetUp = 0;
    std::uint32_t m_uActivePlanes = 0xFFFFFFFFu;
    std::int32_t m_iPlaneCount = FRUSTUM_PLANES;
    TsgPlane m_aPlanes[MAX_PLANES];
    std::int32_t m_iType = FREE;
    TsgVector3f m_vTargetPoint{0.0f, 0.0f, 0.0f};
    float m_fNear = 1.0f;
    float m_fFar = 2.0f;
    // Pi taken as degrees, as the tool that wrote the scenes set it.
    float m_fFieldOfView = 3.1415927f;
    float m_fTargetDistance = 10.0f;
    std::uint8_t m_uOrthographic = 0;
    float m_fRoll = 0.0f;
    float m_fClipNear = 1.0f;
    float m_fClipFar = 2.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgCamera)
