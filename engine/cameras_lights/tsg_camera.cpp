/*
 * Keeps a view's frustum, viewport and eye frame, and derives the culling planes from them in two
 * stages. UpdateFrustumPlanes turns the frustum extents into coefficients in m_afSide;
 * UpdateWorldPlanes then combines these with the location and axes into m_aPlanes, so new extents
 * need both, in that order. The frustum setters rerun only the first stage, the location and axis
 * setters only the second, and Update runs the controllers and then the whole chain. The culling
 * tests walk m_aPlanes, where pushed planes sit above the frustum's six.
 */
#include "engine/cameras_lights/tsg_camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_math.h"

namespace {

constexpr const char* TYPE_NAMES[] = {"FREE", "TARGET"};

TsgVector3f column(const TsgMatrix4f& m, int iColumn) { return {m(0, iColumn), m(1, iColumn), m(2, iColumn)}; }

// "label text", the text made from a format of floats.
template <class... Args>
TsgText formatLine(const char* sLabel, const char* sFormat, Args... args)
{
    // With a null buffer of size 0, snprintf only counts the characters, leaving out the closing
    // zero. A negative count is a formatting error and gives a null text.
    const int iLength = std::snprintf(nullptr, 0, sFormat, static_cast<double>(args)...);
    if (iLength < 0) {
        return nullptr;
    }
    auto sValue = std::make_unique<char[]>(static_cast<std::size_t>(iLength) + 1);
    std::snprintf(sValue.get(), static_cast<std::size_t>(iLength) + 1, sFormat, static_cast<double>(args)...);
    return TsgFormatString(sLabel, sValue.get());
}

}  // namespace

TsgCamera::TsgCamera()
{
    InsertField(1224, &m_fFieldOfView);
    InsertField(1225, &m_fTargetDistance);
    InsertField(1226, &m_fFar);
    InsertField(1227, &m_fNear);
    InsertField(1228, &m_uOrthographic);
    InsertField(1229, &m_fRoll);
    InsertField(1230, &m_fClipFar);
    InsertField(1231, &m_fClipNear);
    // The first call fills m_afSide, which the second reads. The class-qualified form shows that
    // no derived override can run during construction.
    TsgCamera::UpdateFrustumPlanes();
    TsgCamera::UpdateWorldPlanes();
}

TsgCamera::~TsgCamera() = default;

const TsgTypeRecord* TsgCamera::getTypeRecord() const { return &TsgTypeOf<TsgCamera>; }

// Reads the fields in exactly the order Save writes them, so the two must change together. The
// world planes come from the record as stored, while m_afSide keeps its old values until
// UpdateFrustumPlanes runs.
void TsgCamera::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    m_fNear = stream.ReadF32();
    m_fFar = stream.ReadF32();
    m_fLeft = stream.ReadF32();
    m_fRight = stream.ReadF32();
    m_fTop = stream.ReadF32();
    m_fBottom = stream.ReadF32();
    m_fViewportLeft = stream.ReadF32();
    m_fViewportRight = stream.ReadF32();
    m_fViewportTop = stream.ReadF32();
    m_fViewportBottom = stream.ReadF32();
    m_vLocation = TsgReadVector3f(stream);
    m_vLeft = TsgReadVector3f(stream);
    m_vUp = TsgReadVector3f(stream);
    m_vDirection = TsgReadVector3f(stream);
    const std::int32_t iCount = stream.ReadCount(16);
    if (stream.HasError()) {
        return;
    }
    if (iCount < FRUSTUM_PLANES || iCount > MAX_PLANES) {
        // The plane stack is a fixed array and holds the frustum's six.
        stream.SetError();
        return;
    }
    // Stored only after the range check, because Save and the culling loops index m_aPlanes up to
    // this count.
    m_iPlaneCount = iCount;
    for (std::int32_t i = 0; i < iCount; ++i) {
        m_aPlanes[i].m_vNormal = TsgReadVector3f(stream);
        m_aPlanes[i].m_fConstant = stream.ReadF32();
    }
    m_iType = stream.ReadI32();
    m_fFieldOfView = stream.ReadF32();
    m_fTargetDistance = stream.ReadF32();
    m_uOrthographic = TsgReadFlag(stream);
    m_uViewAxis = stream.ReadU8();
    m_uViewFlip = TsgReadFlag(stream);
    m_uInheritTargetUp = TsgReadFlag(stream);
    m_fClipNear = stream.ReadF32();
    m_fClipFar = stream.ReadF32();
}

void TsgCamera::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteF32(m_fNear);
    stream.WriteF32(m_fFar);
    stream.WriteF32(m_fLeft);
    stream.WriteF32(m_fRight);
    stream.WriteF32(m_fTop);
    stream.WriteF32(m_fBottom);
    stream.WriteF32(m_fViewportLeft);
    stream.WriteF32(m_fViewportRight);
    stream.WriteF32(m_fViewportTop);
    stream.WriteF32(m_fViewportBottom);
    TsgWriteVector3f(stream, m_vLocation);
    TsgWriteVector3f(stream, m_vLeft);
    TsgWriteVector3f(stream, m_vUp);
    TsgWriteVector3f(stream, m_vDirection);
    stream.WriteI32(m_iPlaneCount);
    for (std::int32_t i = 0; i < m_iPlaneCount; ++i) {
        TsgWriteVector3f(stream, m_aPlanes[i].m_vNormal);
        stream.WriteF32(m_aPlanes[i].m_fConstant);
    }
    stream.WriteI32(m_iType);
    stream.WriteF32(m_fFieldOfView);
    stream.WriteF32(m_fTargetDistance);
    stream.WriteU8(m_uOrthographic);
    stream.WriteU8(m_uViewAxis);
    stream.WriteU8(m_uViewFlip);
    stream.WriteU8(m_uInheritTargetUp);
    stream.WriteF32(m_fClipNear);
    stream.WriteF32(m_fClipFar);
}

std::size_t TsgCamera::GetStreamedSize() const
{
    // The 116 bytes are 22 floats for the frustum, viewport and frame, the plane count, the type,
    // two floats, four single bytes and two clip floats. A plane adds 16, so six planes make 212
    // on top of the base record.
    return TsgObject::GetStreamedSize() + 116 + 16 * static_cast<std::size_t>(m_iPlaneCount);
}

std::size_t TsgCamera::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgCamera) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgCamera::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgCamera::ExpandStringTree, this, &TsgTypeOf<TsgCamera>);
    }
    const bool bTarget = m_iType == TARGET;
    // The three aiming lines exist only for a TARGET camera, so the size must stay one above the
    // highest index set below.
    auto pTree = std::make_unique<TsgStringTree>(bTarget ? 16 : 13, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgCamera>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatListItem(m_iType, TYPE_NAMES, "type ="));
    pTree->SetString(2, formatLine("frustum =", "n: %f, f:%f, l:%f, r:%f, t:%f, b:%f", m_fNear, m_fFar, m_fLeft,
                                   m_fRight, m_fTop, m_fBottom));
    pTree->SetString(3, formatLine("viewport =", "l: %f, r:%f, t:%f, b:%f", m_fViewportLeft, m_fViewportRight,
                                   m_fViewportTop, m_fViewportBottom));
    pTree->SetString(4, TsgFormatVector3f(m_vLocation, "location ="));
    pTree->SetString(5, TsgFormatVector3f(m_vLeft, "left vec ="));
    pTree->SetString(6, TsgFormatVector3f(m_vUp, "up vec ="));
    pTree->SetString(7, TsgFormatVector3f(m_vDirection, "direction vec ="));
    pTree->SetString(8, TsgFormatFloat("FOV =", m_fFieldOfView));
    pTree->SetString(9, TsgFormatFloat("target distance =", m_fTargetDistance));
    pTree->SetString(10, TsgFormatBool(m_uOrthographic != 0, "ortographics ="));
    pTree->SetString(11, TsgFormatFloat("clip near =", m_fClipNear));
    pTree->SetString(12, TsgFormatFloat("clip far =", m_fClipFar));
    if (bTarget) {
        pTree->SetString(13, TsgFormatInt(m_uViewAxis, "view axis ="));
        pTree->SetString(14, TsgFormatBool(m_uViewFlip != 0, "view flip ="));
        pTree->SetString(15, TsgFormatBool(m_uInheritTargetUp != 0, "inherit target's up vector="));
    }
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgCamera::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pCamera = TsgObject::CastTo<TsgCamera>(pObject);
    // Qualified so that a derived camera, whose tree would hold this level as a child, does not
    // expand into its own full tree again.
    return pCamera == nullptr ? nullptr : pCamera->TsgCamera::BuildStringTree(bFull);
}

void TsgCamera::Update(float fTime)
{
    // Controllers go first because the fields they may change feed the planes derived below.
    TsgRunControllers(this, fTime);
    UpdateFrustumPlanes();
    ApplyViewport();
    UpdateWorldPlanes();
}

void TsgCamera::SetScreenSize(float, float) {}

// Each pair in m_afSide holds a side plane's weights on the left or up axis and on the view
// direction, in the order left, right, bottom, top. Extents are measured along those axes at depth
// m_fNear, and the signs turn the normals inward. With near 1 and left -1 the pair is about
// (0.707, 0.707). Near and an extent must not both be zero, or the scaling divides by zero.
void TsgCamera::UpdateFrustumPlanes()
{
    const float fNearSquared = m_fNear * m_fNear;
    float fInv = 1.0f / std::sqrt(fNearSquared + m_fLeft * m_fLeft);
    m_afSide[0] = m_fNear * fInv;
    m_afSide[1] = -m_fLeft * fInv;
    fInv = 1.0f / std::sqrt(fNearSquared + m_fRight * m_fRight);
    m_afSide[2] = -m_fNear * fInv;
    m_afSide[3] = m_fRight * fInv;
    fInv = 1.0f / std::sqrt(fNearSquared + m_fBottom * m_fBottom);
    m_afSide[4] = m_fNear * fInv;
    m_afSide[5] = -m_fBottom * fInv;
    fInv = 1.0f / std::sqrt(fNearSquared + m_fTop * m_fTop);
    m_afSide[6] = -m_fNear * fInv;
    m_afSide[7] = m_fTop * fInv;
}

void TsgCamera::ApplyViewport() {}

void TsgCamera::UpdateWorldPlanes()
{
    const TsgVector3f& e = m_vLocation;
    const TsgVector3f& l = m_vLeft;
    const TsgVector3f& u = m_vUp;
    const TsgVector3f& d = m_vDirection;
    const TsgVector3f aNormals[4] = {
        m_afSide[0] * l + m_afSide[1] * d,
        m_afSide[2] * l + m_afSide[3] * d,
        m_afSide[4] * u + m_afSide[5] * d,
        m_afSide[6] * u + m_afSide[7] * d,
    };
    // The side planes pass through the eye, so each constant is n.e. Their normals have unit
    // length only while the axes are perpendicular unit vectors.
    for (int i = 0; i < 4; ++i) {
        m_aPlanes[i] = {aNormals[i], aNormals[i].Dot(e)};
    }
    // Both depth planes also face inward. For near 1, far 100 and a point 30 ahead of the eye, the
    // near plane measures 30 - 1 = 29 and the far plane 100 - 30 = 70.
    const float fDirectionDotEye = d.Dot(e);
    m_aPlanes[PLANE_FAR] = {TsgVector3f() - d, -(fDirectionDotEye + m_fFar)};
    m_aPlanes[PLANE_NEAR] = {d, fDirectionDotEye + m_fNear};
}

// The angle is the full vertical one in degrees, and the aspect is width over height. With 90
// degrees, aspect 2 and near 1, top is 1 and right is 2.
void TsgCamera::SetPerspective(float fFieldOfView, float fAspect, float fNear, float fFar)
{
    m_fTop = std::tan(fFieldOfView * TsgMath::DEG_TO_RAD * 0.5f) * fNear;
    m_fBottom = -m_fTop;
    m_fRight = m_fTop * fAspect;
    m_fLeft = -m_fRight;
    m_fNear = m_fClipNear = fNear;
    m_fFar = m_fClipFar = fFar;
    UpdateFrustumPlanes();
}

void TsgCamera::SetFrustum(float fNear, float fFar, float fLeft, float fRight, float fTop, float fBottom)
{
    m_fNear = m_fClipNear = fNear;
    m_fFar = m_fClipFar = fFar;
    m_fLeft = fLeft;
    m_fRight = fRight;
    m_fTop = fTop;
    m_fBottom = fBottom;
    UpdateFrustumPlanes();
}

// The extents are not rescaled, and since they are measured at the near depth the view angle
// changes: top 1 lies 45 degrees above the axis at near 1, but about 27 at near 2.
void TsgCamera::SetNear(float fNear)
{
    m_fNear = m_fClipNear = fNear;
    UpdateFrustumPlanes();
}

void TsgCamera::SetFar(float fFar)
{
    m_fFar = m_fClipFar = fFar;
    UpdateFrustumPlanes();
}

void TsgCamera::GetFrustum(float& fNear, float& fFar, float& fLeft, float& fRight, float& fTop,
                           float& fBottom) const
{
    fNear = m_fNear;
    fFar = m_fFar;
    fLeft = m_fLeft;
    fRight = m_fRight;
    fTop = m_fTop;
    fBottom = m_fBottom;
}

void TsgCamera::SetViewport(float fLeft, float fRight, float fTop, float fBottom)
{
    m_fViewportLeft = fLeft;
    m_fViewportRight = fRight;
    m_fViewportTop = fTop;
    m_fViewportBottom = fBottom;
    ApplyViewport();
}

void TsgCamera::GetViewport(float& fLeft, float& fRight, float& fTop, float& fBottom) const
{
    fLeft = m_fViewportLeft;
    fRight = m_fViewportRight;
    fTop = m_fViewportTop;
    fBottom = m_fViewportBottom;
}

void TsgCamera::SetLocation(const TsgVector3f& vLocation)
{
    m_vLocation = vLocation;
    UpdateWorldPlanes();
}

void TsgCamera::SetAxes(const TsgVector3f& vLeft, const TsgVector3f& vUp, const TsgVector3f& vDirection)
{
    m_vLeft = vLeft;
    m_vUp = vUp;
    m_vDirection = vDirection;
    UpdateWorldPlanes();
}

void TsgCamera::SetAxes(const TsgMatrix3f& mAxes)
{
    SetAxes({mAxes(0, 0), mAxes(1, 0), mAxes(2, 0)}, {mAxes(0, 1), mAxes(1, 1), mAxes(2, 1)},
            {mAxes(0, 2), mAxes(1, 2), mAxes(2, 2)});
}

void TsgCamera::SetFrame(const TsgVector3f& vLocation, const TsgVector3f& vLeft, const TsgVector3f& vUp,
                         const TsgVector3f& vDirection)
{
    // Stored before SetAxes, which rebuilds the world planes from it; one rebuild then serves both
    // changes.
    m_vLocation = vLocation;
    SetAxes(vLeft, vUp, vDirection);
}

void TsgCamera::SetFrame(const TsgVector3f& vLocation, const TsgMatrix3f& mAxes)
{
    m_vLocation = vLocation;
    SetAxes(mAxes);
}

void TsgCamera::SetFrameFromMatrix(const TsgMatrix4f& m)
{
    m_vLocation = column(m, 3);
    if (m_iType == TARGET) {
        m_vDirection = m_vTargetPoint - m_vLocation;
    } else {
        // Columns 0 and 1 give left and up, and the camera looks down the negative of column 2. A
        // TARGET camera keeps its left and up and takes only a new direction.
        m_vLeft = column(m, 0);
        m_vUp = column(m, 1);
        m_vDirection = TsgVector3f() - column(m, 2);
    }
    UpdateWorldPlanes();
}

void TsgCamera::SetTargetFromMatrix(const TsgMatrix4f& m)
{
    m_vTargetPoint = column(m, 3);
    m_vUp = m_uInheritTargetUp != 0 ? column(m, 2) : TsgVector3f(0.0f, 0.0f, 1.0f);
    m_vLeft = {-1.0f, 0.0f, 0.0f};
    if (m_iType == TARGET) {
        m_vDirection = m_vTargetPoint - m_vLocation;
        UpdateTargetDistance();
        UpdateWorldPlanes();
    }
}

void TsgCamera::AimAtTarget() { m_vDirection = m_vTargetPoint - m_vLocation; }

void TsgCamera::UpdateTargetDistance() { m_fTargetDistance = (m_vTargetPoint - m_vLocation).Length(); }

// Squared cosine of the angle between the view direction and the farthest frustum corner. The
// larger extent of each pair covers off-centre frustums; near, wide and high all 1 give 1/3.
float TsgCamera::GetCornerCosineSquared() const
{
    const float fWide = std::fabs(m_fLeft) > std::fabs(m_fRight) ? std::fabs(m_fLeft) : std::fabs(m_fRight);
    const float fHigh = std::fabs(m_fTop) > std::fabs(m_fBottom) ? std::fabs(m_fTop) : std::fabs(m_fBottom);
    const float fNearSquared = m_fNear * m_fNear;
    return fNearSquared / (fNearSquared + fWide * fWide + fHigh * fHigh);
}

// A plane that finds the array full is dropped silently. The active mask is left alone, so a
// pushed plane counts in IsSphereCulled only if its bit is set there.
void TsgCamera::PushPlane(const TsgPlane& plane)
{
    if (m_iPlaneCount < MAX_PLANES) {
        m_aPlanes[m_iPlaneCount++] = plane;
    }
}

void TsgCamera::PopPlane()
{
    // The frustum's own six are never popped, since UpdateWorldPlanes rewrites them in place.
    if (m_iPlaneCount > FRUSTUM_PLANES) {
        --m_iPlaneCount;
    }
}

TsgPlane TsgCamera::GetPlane(std::int32_t iIndex) const
{
    // Checked against the array size, not the plane count, so a slot above the count returns
    // whatever it last held.
    return iIndex >= 0 && iIndex < MAX_PLANES ? m_aPlanes[iIndex] : TsgPlane();
}

// Culled as soon as the sphere lies wholly behind one active plane. A plane with the sphere wholly
// in front has its bit cleared, so later tests of anything inside that sphere can skip it; the
// caller has to restore m_uActivePlanes before testing something outside it. For radius 2,
// distance -3 culls, 5 clears the bit and 1 keeps the plane active.
bool TsgCamera::IsSphereCulled(const TsgSphere& sphere)
{
    for (std::int32_t i = m_iPlaneCount - 1; i >= 0; --i) {
        const std::uint32_t uBit = 1u << i;
        if ((m_uActivePlanes & uBit) == 0) {
            continue;
        }
        const float fDistance = m_aPlanes[i].DistanceTo(sphere.m_vCenter);
        if (fDistance <= -sphere.m_fRadius) {
            return true;
        }
        if (fDistance >= sphere.m_fRadius) {
            m_uActivePlanes &= ~uBit;
        }
    }
    return false;
}

bool TsgCamera::IsPolygonCulled(std::int32_t iCount, const TsgVector3f* pVertices, bool bSkipNear) const
{
    if (iCount > 0 && pVertices == nullptr) {
        return false;
    }
    for (std::int32_t i = m_iPlaneCount - 1; i >= 0; --i) {
        if (bSkipNear && i == PLANE_NEAR) {
            continue;
        }
        // Culling needs one plane with every vertex strictly behind it, so a polygon outside the
        // frustum but not behind any single plane is kept. The active mask plays no part, and a
        // count of zero ends as culled.
        bool bAllOutside = true;
        for (std::int32_t v = 0; v < iCount; ++v) {
            if (m_aPlanes[i].DistanceTo(pVertices[v]) >= 0.0f) {
                bAllOutside = false;
                break;
            }
        }
        if (bAllOutside) {
            return true;
        }
    }
    return false;
}

bool TsgCamera::GetPickRay(std::int32_t iX, std::int32_t iY, std::int32_t iWidth, std::int32_t iHeight,
                           TsgVector3f& vOrigin, TsgVector3f& vDirection) const
{
    if (iWidth <= 0 || iHeight <= 0) {
        return false;
    }
    // Pixel columns count down because the extents grow along the left axis: at width 4, x 0 gives
    // 0.75 and x 3 gives 0. Rows are turned over the same way, putting y 0 nearest the top. The
    // 64-bit subtraction cannot overflow for extreme coordinates.
    const float fE = static_cast<float>(static_cast<std::int64_t>(iWidth) - iX - 1) / static_cast<float>(iWidth);
    const float fF = static_cast<float>(static_cast<std::int64_t>(iHeight) - iY - 1) / static_cast<float>(iHeight);
    if (fE < m_fViewportLeft || fE > m_fViewportRight || fF < m_fViewportBottom || fF > m_fViewportTop) {
        return false;
    }
    vOrigin = m_vLocation;
    // Aims at the matching point of the near rectangle, blending each pair of extents by its
    // fraction: 0.75 between -1 and 1 gives 0.5.
    vDirection = m_vDirection * m_fNear + m_vLeft * ((1.0f - fE) * m_fLeft + fE * m_fRight) +
                 m_vUp * ((1.0f - fF) * m_fBottom + fF * m_fTop);
    vDirection.Normalize(1e-6f);
    return true;
}
