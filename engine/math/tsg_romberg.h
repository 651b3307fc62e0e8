#pragma once

// Romberg integration of order 5 over [fA, fB]: 17 evaluations of the
// integrand. The scratch rows are shared, so calls must not run on two
// threads at once.
using TsgIntegrand = float (*)(float fX, void* pUserData);
float integrateRomberg(float fA, float fB, TsgIntegrand pIntegrand, void* pUserData);
