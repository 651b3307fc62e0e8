#pragma once

#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_vector3f.h"

// Single-precision quaternion stored w, x, y, z. The default is the zero
// quaternion, which converts to the identity rotation.
class TsgQuaternionf {
public:
    constexpr TsgQuaternionf() = default;
    constexpr TsgQuaternionf(float fW, float fX, float fY, float fZ) : w(fW), x(fX), y(fY), z(fZ) {}

    constexpr TsgQuaternionf operator-() const { return {-w, -x, -y, -z}; }
    constexpr TsgQuaternionf operator+(const TsgQuaternionf& o) const { return {w + o.w, x + o.x, y + o.y, z + o.z}; }
    constexpr TsgQuaternionf operator*(float s) const { return {w * s, x * s, y * s, z * s}; }
    friend constexpr TsgQuaternionf operator*(float s, const TsgQuaternionf& q) { return q * s; }
    // Hamilton product this * o.
    TsgQuaternionf operator*(const TsgQuaternionf& o) const;
    constexpr float Dot(const TsgQuaternionf& o) const { return w * o.w + x * o.x + y * o.y + z * o.z; }

    TsgQuaternionf& FromRotationMatrix(const TsgMatrix3f& r);
    // Does not normalise.
    TsgMatrix3f ToRotationMatrix() const;
    TsgQuaternionf& FromAxisAngle(float fAngle, const TsgVector3f& axis);
    void ToAxisAngle(float& fAngle, TsgVector3f& axis) const;

    // Conjugate over the squared norm; zero when the norm is not positive.
    TsgQuaternionf Inverse() const;
    // w of this is ignored.
    TsgQuaternionf Exp() const;
    TsgQuaternionf Log() const;

    // this = slerp from p to q; q is used as given, not flipped to the
    // shorter arc.
    TsgQuaternionf& Slerp(const TsgQuaternionf& p, const TsgQuaternionf& q, float fT);
    TsgQuaternionf& SlerpExtraSpins(const TsgQuaternionf& p, const TsgQuaternionf& q, float fT, int iSpins);
    TsgQuaternionf& Squad(float fT, const TsgQuaternionf& q0, const TsgQuaternionf& a0,
                          const TsgQuaternionf& a1, const TsgQuaternionf& q1, int iSpins);

    float w = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
