#pragma once

#include "engine/bounds/tsg_box_axis_config.h"
#include "engine/bounds/tsg_oriented_box.h"
#include "engine/bounds/tsg_oriented_boxd.h"
#include "engine/math/tsg_vector3d.h"
#include "engine/math/tsg_vector3f.h"

// Contact of two oriented boxes moving at constant velocities, in single and
// double precision. Vertex v of a box is C +- e0*A0 +- e1*A1 +- e2*A2, bit k
// of v set meaning +ek*Ak. Polygons hold at most 8 points; segments are two
// points, faces and quadrilaterals four in order around them.

void computeBoxAxisConfig(const TsgOrientedBox& box, const TsgVector3f& vAxis, TsgBoxAxisConfig& config);
void computeBoxAxisConfig(const TsgOrientedBoxd& box, const TsgVector3d& vAxis, TsgBoxAxisConfigd& config);

TsgVector3f boxVertex(const TsgOrientedBox& box, int iVertex);
TsgVector3d boxVertex(const TsgOrientedBoxd& box, int iVertex);

// W is box 1's velocity relative to box 0; U and V are their configurations
// on the axis. Narrows [first, last], the time both projections overlap;
// false when the boxes cannot touch by the limit.
bool updateContactTimes(const TsgVector3f& vAxis, const TsgVector3f& vRelVelocity, const TsgBoxAxisConfig& configU,
                        const TsgBoxAxisConfig& configV, int& iSide, TsgBoxAxisConfig& outU,
                        TsgBoxAxisConfig& outV, float& fFirst, float& fLast, float fLimit);
bool updateContactTimes(const TsgVector3d& vAxis, const TsgVector3d& vRelVelocity, const TsgBoxAxisConfigd& configU,
                        const TsgBoxAxisConfigd& configV, int& iSide, TsgBoxAxisConfigd& outU,
                        TsgBoxAxisConfigd& outV, double& dFirst, double& dLast, double dLimit);

bool testBoxAxisMotion(const TsgVector3f& vAxis, const TsgOrientedBox& box0, const TsgOrientedBox& box1,
                       const TsgVector3f& vRelVelocity, int& iSide, TsgBoxAxisConfig& outU, TsgBoxAxisConfig& outV,
                       float& fFirst, float& fLast, float fLimit);
bool testBoxAxisMotion(const TsgVector3d& vAxis, const TsgOrientedBoxd& box0, const TsgOrientedBoxd& box1,
                       const TsgVector3d& vRelVelocity, int& iSide, TsgBoxAxisConfigd& outU,
                       TsgBoxAxisConfigd& outV, double& dFirst, double& dLast, double dLimit);

// Keeps the part where n.x - c + |c|*eps >= 0; a count outside 0..8 is taken as 0.
void clipPolygonByPlane(TsgVector3f* pPoints, int& iCount, const TsgVector3f& vNormal, float fConstant);
void clipPolygonByPlane(TsgVector3d* pPoints, int& iCount, const TsgVector3d& vNormal, double dConstant);

void clipSegmentToSlab(const TsgVector3f aSegment[2], const TsgVector3f aReference[2], int& iCount,
                       TsgVector3f aOut[8]);
void clipSegmentToSlab(const TsgVector3d aSegment[2], const TsgVector3d aReference[2], int& iCount,
                       TsgVector3d aOut[8]);

// One point, or none when the segment runs parallel to the plane off it (the
// start when it lies in the plane).
void segmentPlaneCrossing(const TsgVector3f aSegment[2], const TsgVector3f& vNormal, const TsgVector3f& vOnPlane,
                          int& iCount, TsgVector3f aOut[8]);
void segmentPlaneCrossing(const TsgVector3d aSegment[2], const TsgVector3d& vNormal, const TsgVector3d& vOnPlane,
                          int& iCount, TsgVector3d aOut[8]);

void findSegmentContact(const TsgVector3f aSegment0[2], const TsgVector3f aSegment1[2], int& iCount,
                        TsgVector3f aOut[8]);
void findSegmentContact(const TsgVector3d aSegment0[2], const TsgVector3d aSegment1[2], int& iCount,
                        TsgVector3d aOut[8]);

void clipSegmentToFace(const TsgVector3f aSegment[2], const TsgVector3f aFace[4], int& iCount, TsgVector3f aOut[8]);
void clipSegmentToFace(const TsgVector3d aSegment[2], const TsgVector3d aFace[4], int& iCount, TsgVector3d aOut[8]);

void clipQuadToFace(const TsgVector3f aQuad[4], const TsgVector3f aFace[4], int& iCount, TsgVector3f aOut[8]);
void clipQuadToFace(const TsgVector3d aQuad[4], const TsgVector3d aFace[4], int& iCount, TsgVector3d aOut[8]);

// The contact points at time t; side and configurations as left by the axis
// tests (side 1: box 1 came from above box 0 on the axis).
void findBoxContactSet(const TsgOrientedBox& box0, const TsgVector3f& vVelocity0, const TsgOrientedBox& box1,
                       const TsgVector3f& vVelocity1, int iSide, const TsgBoxAxisConfig& config0,
                       const TsgBoxAxisConfig& config1, float fTime, int& iCount, TsgVector3f aOut[8]);
void findBoxContactSet(const TsgOrientedBoxd& box0, const TsgVector3d& vVelocity0, const TsgOrientedBoxd& box1,
                       const TsgVector3d& vVelocity1, int iSide, const TsgBoxAxisConfigd& config0,
                       const TsgBoxAxisConfigd& config1, double dTime, int& iCount, TsgVector3d aOut[8]);
