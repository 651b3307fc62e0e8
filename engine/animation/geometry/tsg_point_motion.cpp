/*
 * Advances a geometry by the speeds and axes held here: the whole geometry through its local
 * transform, single vertices and normals in its containers. The owner sizes the arrays with Reset,
 * ResizePoints or Load, then calls the Move methods with a time step; these are const, so what
 * accumulates is stored in the geometry. ResizePoints gives the four arrays one common length, and
 * MovePoints relies on that by checking only the linear speeds' size. Load and Save share one
 * record order.
 */
#include "engine/animation/geometry/tsg_point_motion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_geometry.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_quaternionf.h"

namespace {

constexpr TsgVector3f UNIT_Z{0.0f, 0.0f, 1.0f};

TsgVector3f readVector(TsgStream& stream)
{
    TsgVector3f v;
    v.x = stream.ReadF32();
    v.y = stream.ReadF32();
    v.z = stream.ReadF32();
    return v;
}

void writeVector(TsgStream& stream, const TsgVector3f& v)
{
    stream.WriteF32(v.x);
    stream.WriteF32(v.y);
    stream.WriteF32(v.z);
}

}  // namespace

void TsgPointMotion::Reset(std::int32_t iCount)
{
    m_fSystemLinearSpeed = 0.0f;
    m_fSystemAngularSpeed = 0.0f;
    m_vSystemLinearAxis = UNIT_Z;
    m_vSystemAngularAxis = UNIT_Z;
    ResizePoints(iCount);
}

void TsgPointMotion::ResizePoints(std::int32_t iCount)
{
    // Tested before the cast, which would turn -1 into a huge size.
    const std::size_t n = iCount < 1 ? 0 : static_cast<std::size_t>(iCount);
    // assign and not resize, so that entries already present also return to the defaults.
    m_afLinearSpeeds.assign(n, 0.0f);
    m_afAngularSpeeds.assign(n, 0.0f);
    m_aLinearAxes.assign(n, UNIT_Z);
    m_aAngularAxes.assign(n, UNIT_Z);
}

void TsgPointMotion::MoveSystem(TsgGeometry& geometry, float t) const
{
    // The axis is not normalised here, so its length scales the drift: speed 2, axis (0, 0, 1) and
    // t = 0.5 move the geometry by (0, 0, 1).
    geometry.SetLocalTranslate(geometry.GetLocalTranslate() + (t * m_fSystemLinearSpeed) * m_vSystemLinearAxis);
    TsgMatrix3f mSpin;
    mSpin.FromAxisAngle(m_vSystemAngularAxis, t * m_fSystemAngularSpeed);
    TsgQuaternionf q;
    // The new spin multiplies from the left, so it applies after the present rotation and its axis
    // is not turned by it.
    q.FromRotationMatrix(mSpin * geometry.GetLocalRotate().ToRotationMatrix());
    geometry.SetLocalRotate(q);
}

void TsgPointMotion::MovePoints(TsgGeometry& geometry, std::int32_t iActive, float t) const
{
    const std::size_t uActive = iActive > 0 ? static_cast<std::size_t>(iActive) : 0;
    const std::size_t uPoints = std::min(uActive, m_afLinearSpeeds.size());
    if (TsgSmartVector3fDataContainer* pVertices = geometry.GetVertexContainer()) {
        std::vector<TsgVector3f>& aV = pVertices->GetArray();
        const std::size_t n = std::min(uPoints, aV.size());
        for (std::size_t i = 0; i < n; ++i) {
            aV[i] += (t * m_afLinearSpeeds[i]) * m_aLinearAxes[i];
        }
    }
    TsgSmartVector3fDataContainer* pNormals = geometry.GetNormalContainer();
    if (pNormals == nullptr || pNormals->GetArray().empty()) {
        return;
    }
    std::vector<TsgVector3f>& aN = pNormals->GetArray();
    const std::size_t n = std::min(uPoints, aN.size());
    for (std::size_t i = 0; i < n; ++i) {
        TsgMatrix3f mSpin;
        mSpin.FromAxisAngle(m_aAngularAxes[i], t * m_afAngularSpeeds[i]);
        TsgVector3f v = mSpin * aN[i];
        // Rescaling to unit length stops rounding errors from building up over many updates; a
        // length too small to divide by gives the zero vector.
        const float fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        aN[i] = fLength > FLT_EPSILON ? v * (1.0f / fLength) : TsgVector3f{};
    }
}

bool TsgPointMotion::Load(TsgStream& stream)
{
    m_fSystemLinearSpeed = stream.ReadF32();
    m_fSystemAngularSpeed = stream.ReadF32();
    m_vSystemLinearAxis = readVector(stream);
    m_vSystemAngularAxis = readVector(stream);
    // 32 is the size of one point in the record: 4 + 4 bytes of speeds and 12 + 12 of axes.
    const std::int32_t n = stream.ReadCount(32);
    // The count must pass before it sizes the arrays.
    if (stream.HasError()) {
        ResizePoints(0);
        return false;
    }
    ResizePoints(n);
    for (float& f : m_afLinearSpeeds) {
        f = stream.ReadF32();
    }
    for (float& f : m_afAngularSpeeds) {
        f = stream.ReadF32();
    }
    for (TsgVector3f& v : m_aLinearAxes) {
        v = readVector(stream);
    }
    for (TsgVector3f& v : m_aAngularAxes) {
        v = readVector(stream);
    }
    return !stream.HasError();
}

void TsgPointMotion::Save(TsgStream& stream, std::int32_t n) const
{
    stream.WriteF32(m_fSystemLinearSpeed);
    stream.WriteF32(m_fSystemAngularSpeed);
    writeVector(stream, m_vSystemLinearAxis);
    writeVector(stream, m_vSystemAngularAxis);
    n = std::max(n, 0);
    stream.WriteI32(n);
    // The arrays are public and may differ in length, so each is tested by its own size. With n =
    // 5 and 3 points held, entries 3 and 4 get the defaults.
    const auto has = [](std::int32_t i, std::size_t uSize) { return static_cast<std::size_t>(i) < uSize; };
    for (std::int32_t i = 0; i < n; ++i) {
        stream.WriteF32(has(i, m_afLinearSpeeds.size()) ? m_afLinearSpeeds[static_cast<std::size_t>(i)] : 0.0f);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        stream.WriteF32(has(i, m_afAngularSpeeds.size()) ? m_afAngularSpeeds[static_cast<std::size_t>(i)] : 0.0f);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        writeVector(stream, has(i, m_aLinearAxes.size()) ? m_aLinearAxes[static_cast<std::size_t>(i)] : UNIT_Z);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        writeVector(stream, has(i, m_aAngularAxes.size()) ? m_aAngularAxes[static_cast<std::size_t>(i)] : UNIT_Z);
    }
}
