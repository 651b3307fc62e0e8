/*
 * Turns keys with tension, continuity and bias into one cubic per segment at construction, then
 * evaluates those cubics for positions, derivatives, speed and variation. Time queries go through
 * FindParameter, which scales local time to u in 0 to 1. The base class calls the speed and
 * variation methods with local time instead, so these convert by the segment's duration
 * themselves. The coefficients are not recomputed after construction.
 */
#include "engine/curves/tsg_tcb_curve.h"

#include <algorithm>

#include "engine/math/tsg_polynomialf.h"

TsgTcbCurve::TsgTcbCurve(int iSegments, float* aTimes, TsgVector3f* aPoints, float* aTension, float* aContinuity,
                         float* aBias)
    : TsgSegmentedCurve(iSegments, aTimes),
      m_akPoints(aPoints),
      m_afTension(aTension),
      m_afContinuity(aContinuity),
      m_afBias(aBias),
      m_akA(std::make_unique<TsgVector3f[]>(static_cast<std::size_t>(iSegments))),
      m_akB(std::make_unique<TsgVector3f[]>(static_cast<std::size_t>(iSegments))),
      m_akC(std::make_unique<TsgVector3f[]>(static_cast<std::size_t>(iSegments))),
      m_akD(std::make_unique<TsgVector3f[]>(static_cast<std::size_t>(iSegments)))
{
    // The ends have no outer neighbour: the end key stands in for it.
    for (int k = 0; k < iSegments; ++k) {
        // At the first key i0 equals i1, so the backward difference is zero and fOut becomes 2;
        // with zero tension, continuity and bias the outgoing tangent is then exactly kDiff. The
        // last key mirrors this with i3 equal to i2.
        ComputeSegment(k, std::max(k - 1, 0), k, k + 1, std::min(k + 2, iSegments));
    }
}

void TsgTcbCurve::ComputeSegment(int iSegment, int i0, int i1, int i2, int i3)
{
    const TsgVector3f* P = m_akPoints.get();
    const float* t = m_afTimes.get();
    const TsgVector3f kDiff = P[i2] - P[i1];
    const float fH = 2.0f * (t[i2] - t[i1]);

    // Scales the tangent for uneven key spacing, and is 1 when keys are even. For keys at 0, 1, 4
    // the middle key gets fIn 0.5 in the segment of duration 1 and fOut 1.5 in the one of duration
    // 3. Divided by duration both are 0.5, so with zero continuity the velocity in time matches on
    // both sides of the key.
    const float fOut = fH / (t[i2] - t[i0]);
    const float fT1 = 1.0f - m_afTension[i1];
    const float fC1 = m_afContinuity[i1];
    const float fB1 = m_afBias[i1];
    const TsgVector3f kOutTangent = (fT1 * (1.0f - fB1) * (1.0f - fC1) * 0.5f * fOut) * kDiff +
                                    (fT1 * (1.0f + fB1) * (1.0f + fC1) * 0.5f * fOut) * (P[i1] - P[i0]);

    const float fIn = fH / (t[i3] - t[i1]);
    const float fT2 = 1.0f - m_afTension[i2];
    const float fC2 = m_afContinuity[i2];
    const float fB2 = m_afBias[i2];
    const TsgVector3f kInTangent = (fT2 * (1.0f - fB2) * (1.0f + fC2) * 0.5f * fIn) * (P[i3] - P[i2]) +
                                   (fT2 * (1.0f + fB2) * (1.0f - fC2) * 0.5f * fIn) * kDiff;

    m_akA[iSegment] = P[i1];
    m_akB[iSegment] = kOutTangent;
    // Hermite form: at u = 1 the four coefficients sum to P[i1] + kDiff, which is P[i2], and the
    // slope b + 2c + 3d reduces to kInTangent. Neighbouring segments therefore meet at their
    // shared key.
    m_akC[iSegment] = 3.0f * kDiff - 2.0f * kOutTangent - kInTangent;
    m_akD[iSegment] = kInTangent + kOutTangent - 2.0f * kDiff;
}

void TsgTcbCurve::FindParameter(float fTime, int& iSegment, float& fU) const
{
    float fTau = 0.0f;
    FindSegment(fTime, iSegment, fTau);
    fU = fTau / GetSegmentDuration(iSegment);
}

TsgVector3f TsgTcbCurve::GetPosition(float fTime) const
{
    // One key and no segment: the curve stays at the key.
    if (m_iSegments < 1) {
        return m_akPoints[0];
    }
    int i = 0;
    float u = 0.0f;
    FindParameter(fTime, i, u);
    return ((m_akD[i] * u + m_akC[i]) * u + m_akB[i]) * u + m_akA[i];
}

TsgVector3f TsgTcbCurve::GetFirstDerivative(float fTime) const
{
    if (m_iSegments < 1) {
        return {};
    }
    int i = 0;
    float u = 0.0f;
    FindParameter(fTime, i, u);
    return m_akB[i] + u * (2.0f * m_akC[i] + 3.0f * u * m_akD[i]);
}

TsgVector3f TsgTcbCurve::GetSecondDerivative(float fTime) const
{
    if (m_iSegments < 1) {
        return {};
    }
    int i = 0;
    float u = 0.0f;
    FindParameter(fTime, i, u);
    return 2.0f * m_akC[i] + 6.0f * u * m_akD[i];
}

TsgVector3f TsgTcbCurve::GetThirdDerivative(float fTime) const
{
    if (m_iSegments < 1) {
        return {};
    }
    int i = 0;
    float u = 0.0f;
    FindParameter(fTime, i, u);
    return 6.0f * m_akD[i];
}

float TsgTcbCurve::GetSegmentSpeed(int iSegment, float fTau) const
{
    const float fDuration = GetSegmentDuration(iSegment);
    const float u = fTau / fDuration;
    const TsgVector3f kVelocity = m_akB[iSegment] + 2.0f * u * m_akC[iSegment] + 3.0f * u * u * m_akD[iSegment];
    // Dividing by the duration turns the derivative by u into one by time, so that integrating
    // over local time gives arc length: a u-derivative of length 6 over a duration of 2 is speed
    // 3.
    return kVelocity.Length() / fDuration;
}

float TsgTcbCurve::GetSegmentVariation(int iSegment, float fTau0, float fTau1, const TsgVector3f& kLineOrigin,
                                       const TsgVector3f& kLineDirection) const
{
    const float fDuration = GetSegmentDuration(iSegment);
    const float fDuration2 = fDuration * fDuration;
    const float fDuration3 = fDuration2 * fDuration;
    const TsgVector3f& a = m_akA[iSegment];
    const TsgVector3f& b = m_akB[iSegment];
    const TsgVector3f& c = m_akC[iSegment];
    const TsgVector3f& d = m_akD[iSegment];

    // Squared distance to the line along one axis, as a polynomial in local time. Since u is fTau
    // / fDuration, the coefficient of each power is divided by the same power of the duration; the
    // line takes part only in the constant and linear terms. Squaring the cubic gives degree 6.
    auto difference = [&](float fA, float fB, float fC, float fD, float fOrigin, float fDirection) {
        TsgPolynomialf kPoly(3);
        kPoly[0] = fA - fOrigin;
        kPoly[1] = fB / fDuration - fDirection;
        kPoly[2] = fC / fDuration2;
        kPoly[3] = fD / fDuration3;
        return kPoly * kPoly;
    };
    const TsgPolynomialf kX = difference(a.x, b.x, c.x, d.x, kLineOrigin.x, kLineDirection.x);
    const TsgPolynomialf kY = difference(a.y, b.y, c.y, d.y, kLineOrigin.y, kLineDirection.y);
    const TsgPolynomialf kZ = difference(a.z, b.z, c.z, d.z, kLineOrigin.z, kLineDirection.z);
    // The squared axis distances add up to the squared 3D distance, which is integrated in closed
    // form rather than by sampling; the antiderivative's constant cancels in the subtraction.
    const TsgPolynomialf kIntegral = (kX + kY + kZ).GetAntiderivative();
    return kIntegral(fTau1) - kIntegral(fTau0);
}
