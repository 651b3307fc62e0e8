/*
 * Samples a curve by calling the virtual GetPosition at evenly spaced times; five samples from 0
 * to 2 step by 0.5.
 */
#include "engine/curves/tsg_curve.h"

void TsgCurve::SamplePositions(float fTime0, float fTime1, int iCount, TsgVector3f* aOut) const
{
    if (iCount < 2 || aOut == nullptr) {
        return;
    }
    const float fStep = (fTime1 - fTime0) / static_cast<float>(iCount - 1);
    for (int i = 0; i < iCount; ++i) {
        const float fTime = fTime0 + static_cast<float>(i) * fStep;
        aOut[i] = GetPosition(fTime);
    }
}
