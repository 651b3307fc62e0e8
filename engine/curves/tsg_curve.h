#pragma once

#include "engine/math/tsg_vector3f.h"

// A 3D curve over a time range. Not an engine object: the creator owns it
// and deletes it through the virtual destructor.
class TsgCurve {
public:
    TsgCurve(float fMinTime, float fMaxTime) : m_fMinTime(fMinTime), m_fMaxTime(fMaxTime) {}
    virtual ~TsgCurve() = default;
    TsgCurve(const TsgCurve&) = delete;
    TsgCurve& operator=(const TsgCurve&) = delete;

    virtual TsgVector3f GetPosition(float fTime) const = 0;
    virtual TsgVector3f GetFirstDerivative(float fTime) const = 0;
    virtual TsgVector3f GetSecondDerivative(float fTime) const = 0;
    virtual TsgVector3f GetThirdDerivative(float fTime) const = 0;
    // Arc length between two times, fTime0 <= fTime1.
    virtual float GetLength(float fTime0, float fTime1) = 0;
    // The time at which the arc length from the start reaches fLength;
    // FLT_MAX when Newton's iteration does not converge.
    virtual float GetTime(float fLength, int iIterations, float fTolerance) = 0;
    // Integral over [fTime0, fTime1] of the squared distance between the
    // curve and the line through the two points (the curve's own positions
    // where a point is not given).
    virtual float GetVariation(float fTime0, float fTime1, const TsgVector3f* pPoint0 = nullptr,
                               const TsgVector3f* pPoint1 = nullptr) = 0;

    float GetMinTime() const { return m_fMinTime; }
    float GetMaxTime() const { return m_fMaxTime; }

    // Positions at iCount evenly spaced times from fTime0 to fTime1
    // (iCount >= 2; fewer writes nothing).
    void SamplePositions(float fTime0, float fTime1, int iCount, TsgVector3f* aOut) const;

protected:
    float m_fMinTime;
    float m_fMaxTime;
};
