#include "engine/math/tsg_quaternionf.h"

#include <cfloat>
#include <cmath>

#include "engine/math/tsg_math.h"

TsgQuaternionf TsgQuaternionf::operator*(const TsgQuaternionf& q) const
{
    return {w * q.w - x * q.x - y * q.y - z * q.z,
            w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x};
}

TsgQuaternionf& TsgQuaternionf::FromRotationMatrix(const TsgMatrix3f& r)
{
    const float fTrace = r(0, 0) + r(1, 1) + r(2, 2);
    if (fTrace > 0.0f) {
        const float fRoot = std::sqrt(fTrace + 1.0f);
        w = 0.5f * fRoot;
        const float k = 0.5f / fRoot;
        x = (r(2, 1) - r(1, 2)) * k;
        y = (r(0, 2) - r(2, 0)) * k;
        z = (r(1, 0) - r(0, 1)) * k;
        return *this;
    }

    static constexpr int aNext[3] = {1, 2, 0};
    int i = 0;
    if (r(1, 1) > r(0, 0)) {
        i = 1;
    }
    if (r(2, 2) > r(i, i)) {
        i = 2;
    }
    const int j = aNext[i];
    const int k = aNext[j];
    const float fRoot = std::sqrt(r(i, i) - r(j, j) - r(k, k) + 1.0f);
    float* apComponent[3] = {&x, &y, &z};
    *apComponent[i] = 0.5f * fRoot;
    const float f = 0.5f / fRoot;
    w = (r(k, j) - r(j, k)) * f;
    *apComponent[j] = (r(j, i) + r(i, j)) * f;
    *apComponent[k] = (r(k, i) + r(i, k)) * f;
    return *this;
}

TsgMatrix3f TsgQuaternionf::ToRotationMatrix() const
{
    const float tx = 2.0f * x;
    const float ty = 2.0f * y;
    const float tz = 2.0f * z;
    return {1.0f - (ty * y + tz * z), tx * y - tz * w, tx * z + ty * w,
            tx * y + tz * w, 1.0f - (tx * x + tz * z), ty * z - tx * w,
            tx * z - ty * w, ty * z + tx * w, 1.0f - (tx * x + ty * y)};
}

TsgQuaternionf& TsgQuaternionf::FromAxisAngle(float fAngle, const TsgVector3f& axis)
{
    const float fHalf = 0.5f * fAngle;
    const float s = std::sin(fHalf);
    w = std::cos(fHalf);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
    return *this;
}

void TsgQuaternionf::ToAxisAngle(float& fAngle, TsgVector3f& axis) const
{
    const float fSquared = x * x + y * y + z * z;
    if (fSquared > 0.0f) {
        fAngle = 2.0f * TsgMath::ACos(w);
        const float fInv = 1.0f / std::sqrt(fSquared);
        axis = {x * fInv, y * fInv, z * fInv};
    } else {
        fAngle = 0.0f;
        axis = {1.0f, 0.0f, 0.0f};
    }
}

TsgQuaternionf TsgQuaternionf::Inverse() const
{
    const float fNorm = w * w + x * x + y * y + z * z;
    if (fNorm > 0.0f) {
        const float fInv = 1.0f / fNorm;
        return {w * fInv, -x * fInv, -y * fInv, -z * fInv};
    }
    return {};
}

TsgQuaternionf TsgQuaternionf::Exp() const
{
    const float fAngle = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(fAngle);
    TsgQuaternionf r(std::cos(fAngle), x, y, z);
    if (std::fabs(s) >= FLT_EPSILON) {
        const float fCoeff = s / fAngle;
        r.x *= fCoeff;
        r.y *= fCoeff;
        r.z *= fCoeff;
    }
    return r;
}

TsgQuaternionf TsgQuaternionf::Log() const
{
    if (std::fabs(w) < 1.0f) {
        const float fAngle = TsgMath::ACos(w);
        const float s = std::sin(fAngle);
        if (std::fabs(s) >= FLT_EPSILON) {
            const float fCoeff = fAngle / s;
            return {0.0f, x * fCoeff, y * fCoeff, z * fCoeff};
        }
    }
    return {0.0f, x, y, z};
}

namespace {

// Within this distance of pi the two-term formula divides by almost nothing.
constexpr float NEAR_PI = 1e-2f;
// Below this length the part of q at right angles to p has no direction.
constexpr float NO_DIRECTION = 1e-6f;

// The slerp from p toward q with the phase added to the travelled angle.
// The angle comes from q's parts along and across p, which keeps it exact
// near pi where the arc cosine does not. At an angle of about 0 there is no
// arc: p. Near pi the arc runs from p through q's part across p; when q is
// -p that part vanishes and any direction across p gives the same
// rotations.
TsgQuaternionf arc(const TsgQuaternionf& p, const TsgQuaternionf& q, float fT, float fPhase)
{
    const float fDot = p.Dot(q);
    TsgQuaternionf kAcross = q + p * -fDot;
    const float fAcross = std::sqrt(kAcross.Dot(kAcross));
    const float fAngle = std::atan2(fAcross, fDot);
    if (fAngle < FLT_EPSILON) {
        return p;
    }
    const float fTheta = fT * fAngle + fPhase;
    if (TsgMath::PI - fAngle < NEAR_PI) {
        kAcross = fAcross > NO_DIRECTION ? kAcross * (1.0f / fAcross) : TsgQuaternionf{-p.x, p.w, -p.z, p.y};
        return p * std::cos(fTheta) + kAcross * std::sin(fTheta);
    }
    const float fInvSin = 1.0f / std::sin(fAngle);
    return p * (std::sin(fAngle - fTheta) * fInvSin) + q * (std::sin(fTheta) * fInvSin);
}

}  // namespace

TsgQuaternionf& TsgQuaternionf::Slerp(const TsgQuaternionf& p, const TsgQuaternionf& q, float fT)
{
    *this = arc(p, q, fT, 0.0f);
    return *this;
}

TsgQuaternionf& TsgQuaternionf::SlerpExtraSpins(const TsgQuaternionf& p, const TsgQuaternionf& q, float fT, int iSpins)
{
    *this = arc(p, q, fT, TsgMath::PI * static_cast<float>(iSpins) * fT);
    return *this;
}

TsgQuaternionf& TsgQuaternionf::Squad(float fT, const TsgQuaternionf& q0, const TsgQuaternionf& a0,
                                      const TsgQuaternionf& a1, const TsgQuaternionf& q1, int iSpins)
{
    TsgQuaternionf outer;
    outer.SlerpExtraSpins(q0, q1, fT, iSpins);
    TsgQuaternionf inner;
    inner.SlerpExtraSpins(a0, a1, fT, iSpins);
    return Slerp(outer, inner, 2.0f * fT * (1.0f - fT));
}
