#pragma once

#include <memory>

#include "engine/curves/tsg_curve.h"

// A curve of one polynomial segment between each pair of consecutive keys.
// Supplies arc length, the time at an arc length and the variation from a
// line from what each segment answers in its local time (measured from the
// segment's first key).
class TsgSegmentedCurve : public TsgCurve {
public:
    // Takes over aTimes: iSegments + 1 increasing key times, allocated with new[].
    TsgSegmentedCurve(int iSegments, float* aTimes);
    ~TsgSegmentedCurve() override = default;

    float GetLength(float fTime0, float fTime1) override;
    float GetTime(float fLength, int iIterations, float fTolerance) override;
    float GetVariation(float fTime0, float fTime1, const TsgVector3f* pPoint0 = nullptr,
                       const TsgVector3f* pPoint1 = nullptr) override;

    // Speed in curve time at local time fTau.
    virtual float GetSegmentSpeed(int iSegment, float fTau) const = 0;
    virtual float GetSegmentLength(int iSegment, float fTau0, float fTau1) const;
    virtual float GetSegmentVariation(int iSegment, float fTau0, float fTau1, const TsgVector3f& kLineOrigin,
                                      const TsgVector3f& kLineDirection) const = 0;

    int GetSegmentCount() const { return m_iSegments; }
    const float* GetTimes() const { return m_afTimes.get(); }
    // The segment holding fTime and the local time in it; times outside the
    // range clamp to the ends.
    void FindSegment(float fTime, int& iSegment, float& fTau) const;
    void ComputeLengths();

protected:
    float GetSegmentDuration(int iSegment) const { return m_afTimes[iSegment + 1] - m_afTimes[iSegment]; }

    int m_iSegments;
    std::unique_ptr<float[]> m_afTimes;
    // Absent until the first length or time query.
    std::unique_ptr<float[]> m_afLengths;
    std::unique_ptr<float[]> m_afAccumLengths;
};
