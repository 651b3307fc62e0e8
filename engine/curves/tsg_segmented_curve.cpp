/*
 * Answers length, time and variation queries over a whole curve by splitting them at the keys and
 * summing what the single segments give. FindSegment turns a curve time into a segment and a local
 * time, and the virtual segment methods do the rest in local time. Length and time queries share a
 * table of whole-segment lengths and their running sums, built on the first such query, so these
 * two methods are not const.
 */
#include "engine/curves/tsg_segmented_curve.h"

#include <cfloat>
#include <cmath>

#include "engine/math/tsg_romberg.h"

namespace {
// Carries the curve and segment through the integrator's void pointer, since a plain function
// pointer cannot capture them.
struct SpeedQuery {
    const TsgSegmentedCurve* pCurve;
    int iSegment;
};

float SegmentSpeed(float fTau, void* pUserData)
{
    const auto* pQuery = static_cast<const SpeedQuery*>(pUserData);
    return pQuery->pCurve->GetSegmentSpeed(pQuery->iSegment, fTau);
}
}  // namespace

TsgSegmentedCurve::TsgSegmentedCurve(int iSegments, float* aTimes)
    : TsgCurve(aTimes[0], aTimes[iSegments]), m_iSegments(iSegments), m_afTimes(aTimes)
{
}

void TsgSegmentedCurve::FindSegment(float fTime, int& iSegment, float& fTau) const
{
    if (fTime <= m_afTimes[0]) {
        iSegment = 0;
        fTau = 0.0f;
        return;
    }
    if (fTime >= m_afTimes[m_iSegments]) {
        iSegment = m_iSegments - 1;
        fTau = GetSegmentDuration(iSegment);
        return;
    }
    // Segments are half-open, so a time on an inner key belongs to the segment that starts there:
    // with keys 0, 2, 5, time 2 gives segment 1 at local time 0.
    for (int i = 0; i < m_iSegments; ++i) {
        if (fTime < m_afTimes[i + 1]) {
            iSegment = i;
            fTau = fTime - m_afTimes[i];
            return;
        }
    }
    // Only a NaN time gets here: hold the start.
    iSegment = 0;
    fTau = 0.0f;
}

float TsgSegmentedCurve::GetSegmentLength(int iSegment, float fTau0, float fTau1) const
{
    SpeedQuery query{this, iSegment};
    return integrateRomberg(fTau0, fTau1, &SegmentSpeed, &query);
}

// Calls virtual segment methods, so it cannot run from this class's constructor, where the derived
// curve does not exist yet. A non-null m_afLengths marks the table as built.
void TsgSegmentedCurve::ComputeLengths()
{
    m_afLengths = std::make_unique<float[]>(static_cast<std::size_t>(m_iSegments));
    m_afAccumLengths = std::make_unique<float[]>(static_cast<std::size_t>(m_iSegments));
    for (int i = 0; i < m_iSegments; ++i) {
        m_afLengths[i] = GetSegmentLength(i, 0.0f, GetSegmentDuration(i));
        m_afAccumLengths[i] = (i == 0 ? 0.0f : m_afAccumLengths[i - 1]) + m_afLengths[i];
    }
}

float TsgSegmentedCurve::GetLength(float fTime0, float fTime1)
{
    if (!m_afLengths) {
        ComputeLengths();
    }
    int i0 = 0;
    int i1 = 0;
    float fTau0 = 0.0f;
    float fTau1 = 0.0f;
    FindSegment(fTime0, i0, fTau0);
    FindSegment(fTime1, i1, fTau1);
    if (i0 >= i1) {
        return GetSegmentLength(i0, fTau0, fTau1);
    }
    float fLength = 0.0f;
    // Whole segments strictly between the two ends come from the table; only the partial end
    // segments are integrated anew.
    for (int i = i0 + 1; i < i1; ++i) {
        fLength += m_afLengths[i];
    }
    fLength += GetSegmentLength(i0, fTau0, GetSegmentDuration(i0));
    fLength += GetSegmentLength(i1, 0.0f, fTau1);
    return fLength;
}

float TsgSegmentedCurve::GetTime(float fLength, int iIterations, float fTolerance)
{
    if (!m_afLengths) {
        ComputeLengths();
    }
    if (fLength <= 0.0f) {
        return m_fMinTime;
    }
    if (fLength >= m_afAccumLengths[m_iSegments - 1]) {
        return m_fMaxTime;
    }
    int i = 0;
    while (i < m_iSegments && !(fLength < m_afAccumLengths[i])) {
        ++i;
    }
    if (i == m_iSegments) {
        return FLT_MAX;  // a NaN length
    }
    const float fLocal = i == 0 ? fLength : fLength - m_afAccumLengths[i - 1];
    const float fSegment = i == 0 ? m_afAccumLengths[0] : m_afAccumLengths[i] - m_afAccumLengths[i - 1];
    // The first guess assumes constant speed within the segment. With running sums 4 and 10 and
    // fLength 7, segment 1 has fLocal 3 of fSegment 6, so a duration of 2 gives fTau 1.
    float fTau = GetSegmentDuration(i) / fSegment * fLocal;
    for (int iStep = 0; iStep < iIterations; ++iStep) {
        const float fDifference = GetSegmentLength(i, 0.0f, fTau) - fLocal;
        if (std::fabs(fDifference) <= fTolerance) {
            return m_afTimes[i] + fTau;
        }
        // Newton's step: the derivative of arc length by local time is the speed at that time.
        fTau -= fDifference / GetSegmentSpeed(i, fTau);
    }
    return FLT_MAX;
}

float TsgSegmentedCurve::GetVariation(float fTime0, float fTime1, const TsgVector3f* pPoint0,
                                      const TsgVector3f* pPoint1)
{
    const TsgVector3f kPoint0 = pPoint0 != nullptr ? *pPoint0 : GetPosition(fTime0);
    const TsgVector3f kPoint1 = pPoint1 != nullptr ? *pPoint1 : GetPosition(fTime1);
    const TsgVector3f kDirection = (kPoint1 - kPoint0) / (fTime1 - fTime0);

    int i0 = 0;
    int i1 = 0;
    float fTau0 = 0.0f;
    float fTau1 = 0.0f;
    FindSegment(fTime0, i0, fTau0);
    FindSegment(fTime1, i1, fTau1);
    // Gives the line's point at the segment's first key, so that line and segment can both be
    // measured in local time. With fTime0 1 and a key at 3 it is kPoint0 plus 2 * kDirection; for
    // a key before fTime0 the shift is backwards.
    auto origin = [&](int i) { return kPoint0 + (m_afTimes[i] - fTime0) * kDirection; };
    if (i0 >= i1) {
        return GetSegmentVariation(i0, fTau0, fTau1, origin(i0), kDirection);
    }
    float fVariation = 0.0f;
    for (int i = i0 + 1; i < i1; ++i) {
        fVariation += GetSegmentVariation(i, 0.0f, GetSegmentDuration(i), origin(i), kDirection);
    }
    fVariation += GetSegmentVariation(i0, fTau0, GetSegmentDuration(i0), origin(i0), kDirection);
    fVariation += GetSegmentVariation(i1, 0.0f, fTau1, origin(i1), kDirection);
    return fVariation;
}
