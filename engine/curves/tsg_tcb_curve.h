#pragma once

#include <memory>

#include "engine/curves/tsg_segmented_curve.h"

// Kochanek-Bartels curve: cubic segments through the key points, shaped by
// tension, continuity and bias per key. Segment i is
// a_i + b_i u + c_i u^2 + d_i u^3 with u = (t - t_i) / (t_(i+1) - t_i);
// the derivatives are taken with respect to u.
class TsgTcbCurve : public TsgSegmentedCurve {
public:
    // Takes over the five arrays (allocated with new[], iSegments + 1
    // entries each). Needs at least two segments and increasing times.
    TsgTcbCurve(int iSegments, float* aTimes, TsgVector3f* aPoints, float* aTension, float* aContinuity,
                float* aBias);
    ~TsgTcbCurve() override = default;

    TsgVector3f GetPosition(float fTime) const override;
    TsgVector3f GetFirstDerivative(float fTime) const override;
    TsgVector3f GetSecondDerivative(float fTime) const override;
    TsgVector3f GetThirdDerivative(float fTime) const override;

    float GetSegmentSpeed(int iSegment, float fTau) const override;
    float GetSegmentVariation(int iSegment, float fTau0, float fTau1, const TsgVector3f& kLineOrigin,
                              const TsgVector3f& kLineDirection) const override;

    const TsgVector3f* GetPoints() const { return m_akPoints.get(); }
    const float* GetTensions() const { return m_afTension.get(); }
    const float* GetContinuities() const { return m_afContinuity.get(); }
    const float* GetBiases() const { return m_afBias.get(); }

protected:
    // Coefficients of segment iSegment from keys i0 (previous), i1, i2 and i3 (next but one).
    void ComputeSegment(int iSegment, int i0, int i1, int i2, int i3);
    // The segment and its parameter u for a time.
    void FindParameter(float fTime, int& iSegment, float& fU) const;

    std::unique_ptr<TsgVector3f[]> m_akPoints;
    std::unique_ptr<float[]> m_afTension;
    std::unique_ptr<float[]> m_afContinuity;
    std::unique_ptr<float[]> m_afBias;
    std::unique_ptr<TsgVector3f[]> m_akA;
    std::unique_ptr<TsgVector3f[]> m_akB;
    std::unique_ptr<TsgVector3f[]> m_akC;
    std::unique_ptr<TsgVector3f[]> m_akD;
};
