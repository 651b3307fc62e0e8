#pragma once

#include "engine/math/tsg_vector3f.h"

// Squared distances between points, lines (O + t*D), segments (P + t*D, t in
// [0, 1]) and rectangles (Q + s*E0 + t*E1, s and t in [0, 1], E0 perpendicular
// to E1). Out parameters are written only when given; results are never negative.

float squaredDistancePointLine(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, const TsgVector3f& vPoint,
                               float* pfT = nullptr);

float squaredDistancePointSegment(const TsgVector3f& vPoint, const TsgVector3f& vOrigin,
                                  const TsgVector3f& vDirection, float* pfT = nullptr);

float squaredDistanceSegmentSegment(const TsgVector3f& vOrigin0, const TsgVector3f& vDirection0,
                                    const TsgVector3f& vOrigin1, const TsgVector3f& vDirection1,
                                    float* pfS = nullptr, float* pfT = nullptr);

float squaredDistancePointRectangle(const TsgVector3f& vOrigin, const TsgVector3f& vEdge0, const TsgVector3f& vEdge1,
                                    const TsgVector3f& vPoint, float* pfS = nullptr, float* pfT = nullptr);

float squaredDistanceSegmentRectangle(const TsgVector3f& vSegOrigin, const TsgVector3f& vSegDirection,
                                      const TsgVector3f& vOrigin, const TsgVector3f& vEdge0,
                                      const TsgVector3f& vEdge1, float* pfR = nullptr, float* pfS = nullptr,
                                      float* pfT = nullptr);

// Out parameters: s0, t0 on rectangle 0 and s1, t1 on rectangle 1 of a closest pair.
float squaredDistanceRectangleRectangle(const TsgVector3f& vOrigin0, const TsgVector3f& vEdge00,
                                        const TsgVector3f& vEdge01, const TsgVector3f& vOrigin1,
                                        const TsgVector3f& vEdge10, const TsgVector3f& vEdge11,
                                        float* pfS0 = nullptr, float* pfT0 = nullptr, float* pfS1 = nullptr,
                                        float* pfT1 = nullptr);
