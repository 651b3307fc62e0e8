/*
 * Halves the step of a trapezoid estimate, then extrapolates along each row to cancel successive
 * error terms.
 */
#include "engine/math/tsg_romberg.h"

namespace {
constexpr int ORDER = 5;
float s_aRow0[ORDER];
float s_aRow1[ORDER];
}  // namespace

float integrateRomberg(float fA, float fB, TsgIntegrand pIntegrand, void* pUserData)
{
    float fH = fB - fA;
    s_aRow0[0] = 0.5f * fH * (pIntegrand(fA, pUserData) + pIntegrand(fB, pUserData));
    int iMidpoints = 1;
    for (int i = 2; i <= ORDER; ++i, iMidpoints *= 2) {
        float fSum = 0.0f;
        for (int j = 1; j <= iMidpoints; ++j) {
            fSum += pIntegrand(fA + fH * (static_cast<float>(j) - 0.5f), pUserData);
        }
        // The old estimate already covers the earlier points, so only midpoints are sampled: 2 + 1
        // + 2 + 4 + 8 = 17 calls.
        s_aRow1[0] = 0.5f * (s_aRow0[0] + fH * fSum);
        float fQ = 1.0f;
        for (int k = 1; k < i; ++k) {
            fQ *= 4.0f;
            s_aRow1[k] = (fQ * s_aRow1[k - 1] - s_aRow0[k - 1]) / (fQ - 1.0f);
        }
        for (int k = 0; k < i; ++k) {
            s_aRow0[k] = s_aRow1[k];
        }
        fH *= 0.5f;
    }
    return s_aRow0[ORDER - 1];
}
